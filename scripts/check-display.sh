#!/usr/bin/env bash
# Stops `make run` before it builds, starts the service or creates any data folder when there
# is no X display to open the windows on.
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no X display (DISPLAY is not set); start the application from an X11 session" >&2
  exit 1
fi
display="${DISPLAY#*:}"
display="${display%%.*}"
host="${DISPLAY%%:*}"
if [ -z "$host" ] && [ -n "$display" ] && [ ! -S "/tmp/.X11-unix/X$display" ]; then
  echo "run: no X server answers on display $DISPLAY" >&2
  exit 1
fi
