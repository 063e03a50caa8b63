# Source it: start_local_service starts service/ in the background for the "local" environment
# and stops it when the calling script exits. A service already listening on the port is used
# as it is (for instance one started by `make service` in another terminal).

start_local_service() {
  local root port deadline
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  port="${ORVANE_SERVICE_PORT:-8000}"
  # The build calls port 8000; on another port the application is told where the service is.
  if [ "$port" != 8000 ]; then
    export ORVANE_API_BASE_URL="${ORVANE_API_BASE_URL:-http://localhost:$port}"
    export ORVANE_HUB_BASE_URL="${ORVANE_HUB_BASE_URL:-http://localhost:$port/hub}"
  fi
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "run: using the service already listening on port $port"
    return 0
  fi
  (cd "$root/service" && exec node --import tsx src/main.ts) &
  ORVANE_SERVICE_PID=$!
  trap 'kill "$ORVANE_SERVICE_PID" 2>/dev/null; wait "$ORVANE_SERVICE_PID" 2>/dev/null' EXIT
  deadline=$((SECONDS + 30))
  until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    if ! kill -0 "$ORVANE_SERVICE_PID" 2>/dev/null; then
      echo "run: the local service did not start (see above)" >&2
      return 1
    fi
    if ((SECONDS > deadline)); then
      echo "run: the local service is not listening on port $port after 30 s" >&2
      return 1
    fi
    sleep 0.2
  done
}
