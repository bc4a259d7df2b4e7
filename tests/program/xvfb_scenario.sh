#!/usr/bin/env bash
# Runs one whole-program scenario on the X server that xvfb-run started; prints what happened.
#   xvfb_scenario.sh <scenario> <program> [arguments...]
# A scenario that takes a picture leaves the window's pixels, as the X server shows them, in
# picture.ppm ($ZRGRAB names the grabbing helper).
set -u
scenario=$1; shift
wait_for_log() {   # waits until zr.log holds the text
  for _ in $(seq 1 200); do grep -q "$1" zr.log 2>/dev/null && return 0; sleep 0.05; done
  echo "timeout waiting for $1"; return 1
}
grab() {           # grab <window name>: the window as it is on the screen now
  "$ZRGRAB" "$1" picture.ppm || echo "no picture"
}
"$@" > program.out 2>program.err &
pid=$!
case $scenario in
  escape)
    wait_for_log "fullscreen modes="
    sleep 0.3
    xdotool search --sync --name '^zelvane$' windowfocus --sync key Escape ;;
  sigterm)
    wait_for_log "fullscreen modes="
    sleep 0.3
    kill -TERM $pid ;;
  keys)
    wait_for_log "fullscreen modes="
    sleep 0.3
    xdotool search --sync --name '^zrcheck$' windowfocus --sync
    xdotool key ctrl+a Return ctrl+Return shift+b F10 alt+F10 KP_Enter BackSpace Escape ;;
  resize)
    wait_for_log "fullscreen modes="
    sleep 0.3
    xdotool search --sync --name '^zrcheck$' windowsize 800 600
    sleep 1.5
    xdotool search --sync --name '^zrcheck$' windowfocus --sync key Escape ;;
  picture)
    # A few frames after the window is up, then the same ending as Esc.
    wait_for_log "fullscreen modes="
    sleep 1
    name=$(basename "$1")
    grab "$name"
    xdotool search --sync --name "^$name\$" windowfocus --sync key Escape ;;
  flightpicture)
    # The flight in the window for a while, then Esc.
    wait_for_log "positioning aircraft at"
    xdotool search --sync --name '^zelvane$' windowfocus --sync
    sleep ${ZRTEST_FLYSECONDS:-2}
    grab zelvane
    xdotool search --sync --name '^zelvane$' windowfocus --sync key Escape ;;
  run) ;;
esac
for _ in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
if kill -0 $pid 2>/dev/null; then echo "still running"; kill -KILL $pid; fi
wait $pid
echo "exit=$?"
cat program.out
