#!/bin/sh
# Runs a walk script (atspiWalk.py unless another is named) inside its own X
# display, session bus and AT-SPI bus.
# Usage: atspiWalk.sh DEMO_PROGRAM [WALK_SCRIPT]
here=$(dirname "$0")
script=${2:-atspiWalk.py}
exec xvfb-run -a -s '-screen 0 1024x768x24' dbus-run-session -- sh -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  # The program joins the accessibility bus only if it is up when it starts.
  tries=0
  until dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then
      echo "the accessibility bus did not come up"
      exit 1
    fi
    sleep 0.1
  done
  /usr/bin/python3 "$1" "$2"
  rc=$?
  kill $launcher 2>/dev/null
  exit $rc' sh "$here/$script" "$1"
