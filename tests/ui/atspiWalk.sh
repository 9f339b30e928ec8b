#!/bin/sh
# Runs atspiWalk.py inside its own X display, session bus and AT-SPI bus.
# Usage: atspiWalk.sh DEMO_WINDOW_PROGRAM
here=$(dirname "$0")
exec xvfb-run -a -s '-screen 0 1024x768x24' dbus-run-session -- sh -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  sleep 1
  /usr/bin/python3 "$1" "$2"
  rc=$?
  kill $launcher 2>/dev/null
  exit $rc' sh "$here/atspiWalk.py" "$1"
