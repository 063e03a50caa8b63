#!/usr/bin/env bash
# Runs a command inside a private desktop and stops it afterwards:
#   Xvfb on a display number the server picks (-displayfd), a private D-Bus session bus,
#   openbox as window manager (ORVANE_WM=none to leave it out), and XDG data, cache, config
#   and runtime homes in a temporary directory.
# Every process started here is stopped by its process id. The command's exit status is kept.
#   scripts/harness/with-desktop.sh <command> [args...]
set -euo pipefail

# The engine's network process looks "localhost" up once per address family. Where the hosts
# file names only 127.0.0.1, the IPv6 question goes to DNS, and where no DNS answers, every
# connection to the local service waits seconds on it. So, when this may make a mount namespace
# of its own (as root), it runs with a private copy of the hosts file that names ::1 too.
if [ -z "${ORVANE_PRIVATE_HOSTS:-}" ] && ! grep -Eq '^[[:space:]]*::1[[:space:]]+([^#]*[[:space:]])?localhost([[:space:]]|$)' /etc/hosts &&
  unshare -m true 2>/dev/null; then
  exec env ORVANE_PRIVATE_HOSTS=1 unshare -m bash "$0" "$@"
fi
if [ "${ORVANE_PRIVATE_HOSTS:-}" = 1 ]; then
  hosts=$(mktemp -t orvane-hosts.XXXXXX)
  { cat /etc/hosts; echo "::1 localhost"; } >"$hosts"
  mount --bind "$hosts" /etc/hosts
  rm -f "$hosts"
  export ORVANE_PRIVATE_HOSTS=done
fi

tmp=$(mktemp -d -t orvane-desktop.XXXXXX)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Reads one line from a FIFO that a starting server writes, within a generous delay.
read_fifo() {
  local fifo=$1 what=$2 line
  if ! read -r -t 60 line <"$fifo" || [ -z "$line" ]; then
    echo "with-desktop: $what did not start" >&2
    exit 1
  fi
  printf '%s' "$line"
}

mkfifo "$tmp/display" "$tmp/bus"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
display=":$(read_fifo "$tmp/display" Xvfb)"

# Before the bus starts: what it starts in turn (the accessibility bus) puts its socket in the
# runtime folder, named after the display. Without them every desktop of this user would share
# one accessibility bus, and a desktop run beside another would read the other's focus.
mkdir -p "$tmp/data" "$tmp/cache" "$tmp/config" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export DISPLAY="$display"
export XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/runtime"

dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$tmp/bus" >"$tmp/dbus.log" 2>&1 &
pids+=($!)
bus=$(read_fifo "$tmp/bus" dbus-daemon)
export DBUS_SESSION_BUS_ADDRESS="$bus"
export NO_AT_BRIDGE=1

if [ "${ORVANE_WM:-openbox}" = openbox ]; then
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  pids+=($!)
  # openbox owns the WM selection once it manages the screen.
  for _ in $(seq 1 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi

set +e
"$@"
status=$?
set -e
exit "$status"
