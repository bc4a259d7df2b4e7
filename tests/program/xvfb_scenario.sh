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
wait_for_count() {   # wait_for_count <text> <n> <seconds>: until zr.log holds the text n times
  for _ in $(seq 1 $(($3 * 20))); do [ "$(grep -c "$1" zr.log 2>/dev/null)" -ge "$2" ] && return 0; sleep 0.05; done
  echo "timeout waiting for $2 times $1"; return 1
}
wait_for_file() {   # wait_for_file <file> <seconds>: until the test leaves it
  for _ in $(seq 1 $(($2 * 20))); do [ -e "$1" ] && return 0; sleep 0.05; done
  echo "timeout waiting for file $1"; return 1
}
key() {            # keys to the program's window
  xdotool search --sync --name '^zelvane$' windowfocus --sync key --delay 100 "$@"
}
fly_from_frontend() {   # the frontend up, then Enter starts the flight
  wait_for_log "devices found"
  sleep 0.5
  key Return
  wait_for_log "positioning aircraft at"
}
leave_and_end() {  # Esc leaves the flight (saving the settings); a termination signal ends
  key Escape
  wait_for_count "saving main configfile" 1 10
  sleep 0.5
  kill -TERM $pid
}
save_until_climbed() {   # save_until_climbed <tries> <seconds>: F4 until the test leaves climbed
  for i in $(seq 1 "$1"); do
    key F4; wait_for_count "saving aircraft config file" "$i" 20
    [ -e climbed ] && return 0
    sleep "$2"
  done
}
grab() {           # grab <window name>: the window as it is on the screen now
  "$ZRGRAB" "$1" picture.ppm || echo "no picture"
}
shot() {           # shot <stage>: the window now, as STAGE.ppm
  sleep 0.6; "$ZRGRAB" zelvane "$1.ppm" || echo "no picture $1"
}
at() {             # at <x> <y>: a click at that place of the window (top-left origin)
  xdotool mousemove --window "$win" "$1" "$2" sleep 0.15 click 1 sleep 0.3
}
frontend_up() {    # waits for the frontend's window and focuses it as $win
  wait_for_log "devices found"
  win=$(xdotool search --sync --name '^zelvane$' | head -1)
  xdotool windowfocus --sync "$win"
}
"$@" > program.out 2>program.err &
pid=$!
case $scenario in
  escape)
    fly_from_frontend
    sleep 1
    leave_and_end ;;
  sigterm)
    wait_for_log "fullscreen modes="
    sleep 0.3
    kill -TERM $pid ;;
  keys)
    wait_for_log "fullscreen modes="
    sleep 0.3
    xdotool search --sync --name '^zrcheck$' windowfocus --sync
    xdotool key ctrl+a Return ctrl+Return shift+b F10 alt+F10 KP_Enter BackSpace Escape ;;
  clicks)
    # Two quick clicks on places 24 pixels apart, then two on one place: a double click.
    wait_for_log "fullscreen modes="
    sleep 0.3
    w=$(xdotool search --sync --name '^zrcheck$' | head -1)
    xdotool windowfocus --sync "$w"
    xdotool mousemove --window "$w" 100 100 click 1 sleep 0.1 mousemove --window "$w" 124 124 click 1
    sleep 1
    xdotool mousemove --window "$w" 300 300 click 1 sleep 0.1 click 1
    sleep 0.3
    xdotool key Escape ;;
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
    # Enter starts the flight from the frontend; a picture after a while, then Esc back to the
    # frontend, and the end.
    fly_from_frontend
    key ${ZRTEST_VIEWKEY:-F7}
    sleep ${ZRTEST_FLYSECONDS:-2}
    grab zelvane
    leave_and_end ;;
  hidden)
    # The processor time the flight takes in 3 s shown, then hidden, then shown again.
    fly_from_frontend
    win=$(xdotool search --sync --name '^zelvane$' | head -1)
    cpu() { awk '{print $14 + $15}' /proc/$pid/stat; }
    ticks() { a=$(cpu); sleep 3; b=$(cpu); echo "$1 $((b - a)) of $((3 * $(getconf CLK_TCK)))"; }
    ticks shown
    xdotool windowunmap $win; sleep 0.5
    ticks hidden
    xdotool windowmap $win; sleep 0.5; xdotool windowfocus --sync $win
    ticks "shown again"
    leave_and_end ;;
  fly)
    # A flight flown by the test's transmitter, which follows the log: the climb, the settings
    # saved (F4) until the test finds the aircraft high enough (it leaves "climbed"), a pause
    # with two saves, the dive into the ground and the return to the start; speed, wind display
    # and speed reading changed, then Esc and the end.
    fly_from_frontend
    sleep 15
    save_until_climbed 12 4
    grab zelvane
    saves=$(grep -c "saving aircraft config file" zr.log)
    key p; sleep 1; key F4; wait_for_count "saving aircraft config file" $((saves + 1)) 20
    sleep 1.5; key F4; wait_for_count "saving aircraft config file" $((saves + 2)) 20
    sleep 0.5; key p
    wait_for_count "positioning aircraft at" 2 90
    key 2 2 w F9
    sleep 0.5
    leave_and_end ;;
  pilot)
    # A pilot's whole way through the program, by real mouse clicks and keys at the shipped
    # GUI's places at 640 x 480 (top-left origin). The test's transmitter and pilot answer
    # through files: sticks-move starts the sweep, sticks-high says the sticks stand at their
    # far ends, range-shot that the picture of them is taken, sticks-done that they are back
    # in the middle; climbed that a saved pose lies high enough, flight-shot that the picture
    # of the climb is taken (the dive follows). Each stage leaves STAGE.ppm.
    frontend_up
    shot main
    at 320 210; at 80 173; shot aircraft                      # Aircraft..., pellora
    at 80 119; shot aircraft2; at 452 392                     # cap232, OK
    at 320 244; at 80 119; shot scenery; at 452 392           # Scenery..., isle, OK
    wait_for_count "loading scenery scenery/isle.geo=" 2 10
    at 320 278; shot input                                    # Transmitter / joystick...
    at 121 77                                                 # Transmitter: a new search
    wait_for_count "devices found" 2 10
    at 163 161; at 187 185; at 211 209                        # aileron 2, elevator 3, rudder 4
    at 163 383                                                # invert channel 2
    at 96 436; shot calibrationstart                          # Calibrate...
    at 248 430; sleep 1.5; touch sticks-move                  # Next: the centres taken
    wait_for_file sticks-high 20; shot calibrationrange; touch range-shot
    wait_for_file sticks-done 20
    at 248 430                                                # Finish
    at 480 436; shot closed                                   # OK: saved
    wait_for_log "saving inputdevice calibration radio/radio.zrc="
    at 320 162                                                # Start flight
    wait_for_log "positioning aircraft at"
    key m m                                                   # no wind
    sleep 4
    save_until_climbed 15 2
    shot flight; touch flight-shot
    wait_for_count "positioning aircraft at" 2 60             # the crash, then back at the start
    sleep 0.5; shot reset
    key Escape; wait_for_count "saving main configfile" 1 10
    sleep 0.5; shot back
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
