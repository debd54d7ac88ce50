#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private X server on whatever display number is free,
# and stops the server afterwards. PANTALLA_PID holds the server's process id.
set -euo pipefail

tmp=$(mktemp -d)
# Without -noreset the server resets whenever its last client leaves, and a window opened
# at that moment is refused.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/pantalla" 2>"$tmp/xvfb.log" &
PANTALLA_PID=$!
trap 'kill $PANTALLA_PID 2>/dev/null; wait $PANTALLA_PID 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do
    [ -s "$tmp/pantalla" ] && break
    sleep 0.1
done
[ -s "$tmp/pantalla" ] || { cat "$tmp/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$tmp/pantalla")"
export DISPLAY PANTALLA_PID

"$@"
