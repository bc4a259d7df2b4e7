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
  frontend)
    # Through the frontend as a pilot goes: the main screen, both choosers, a start and back,
    # the options with a new screen size, Exit. Each stage leaves its picture as STAGE.ppm.
    # Places are the shipped GUI's at 640 x 480 (top-left origin).
    shot() { sleep 0.6; "$ZRGRAB" zelvane "$1.ppm" || echo "no picture $1"; }
    at() { xdotool mousemove --window "$win" "$1" "$2" sleep 0.15 click 1 sleep 0.3; }
    wait_for_log "zrinput:  .* devices found"
    win=$(xdotool search --sync --name '^zelvane$' | head -1)
    xdotool windowfocus --sync "$win"
    shot main
    at 320 210; at 80 173; shot aircraft; at 452 392          # Aircraft..., pellora, OK
    at 320 210; at 80 119; at 452 392                         # Aircraft..., cap232, OK
    at 320 244; at 80 119; shot scenery; at 452 392           # Scenery..., isle, OK
    wait_for_log "loading scenery scenery/isle.geo="
    at 320 162; sleep 1; shot flight                          # Start flight
    xdotool key --window "$win" Escape; sleep 0.5
    at 320 312; at 92 144; at 318 227; shot options           # Options..., Speed, 1024 x 768
    at 432 375                                                # OK: made again at 1024 x 768
    sleep 1.5
    win=$(xdotool search --sync --name '^zelvane$' | head -1)
    shot resized
    xdotool mousemove --window "$win" 567 516 sleep 0.15 click 1 ;;   # Exit
  run) ;;
esac
for _ in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
if kill -0 $pid 2>/dev/null; then echo "still running"; kill -KILL $pid; fi
wait $pid
echo "exit=$?"
cat program.out
