#!/bin/sh
# record-exit.sh ARGS...: runs $ORVANE_RECORDED_PROGRAM with ARGS and, once it has ended, writes
# "<exit status> <end time in ms since the epoch>" to $ORVANE_EXIT_RECORD. For a program
# started by another one (WebKitWebDriver), whose exit status the tests would not see. A stop
# asked of this script is passed on to the program.
"$ORVANE_RECORDED_PROGRAM" "$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' TERM INT
while :; do
  wait "$child"
  status=$?
  kill -0 "$child" 2>/dev/null || break
done
ended=$(date +%s%3N)
printf '%s %s\n' "$status" "$ended" >"$ORVANE_EXIT_RECORD.part" && mv "$ORVANE_EXIT_RECORD.part" "$ORVANE_EXIT_RECORD"
exit "$status"
