#!/usr/bin/env bash
# --braille with a brltty that stops answering (SIGSTOP): its BrlAPI socket
# still takes connections, and BrlAPI waits for its answers without a limit.
#   start: stopped before the panel starts: the panel starts, speaks and
#     answers keys without the display; Q ends it within 3 s.
#   phrase: stopped while a phrase is on the display: the next keys are
#     answered at once, and Q ends the panel within 3 s.
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/private_brltty.sh"
case=${1:?usage: test_own_braille_stopped.sh start|phrase}

make_wave
write_config 1 38400
start_private_brltty
start_xvfb
start_sim --model K3 --com 1
[ "$case" = start ] && kill -STOP "$BRLTTY_PID"
start_vorlin --braille
wait_connected

if [ "$case" = phrase ]; then
    wait_for "$WORK/display.log" 'Visual "7\.1 MHz LSB connected' 10 "the phrase ending in connected on the display"
    mark
    press f
    wait_for "$WORK/display.log" 'Visual "7\.1 MHz LSB  ' 10 "the F read-out on the display"
    kill -STOP "$BRLTTY_PID"
fi
mark
press f
wait_spoken mhz 3 "F was not answered"
mark
press b
wait_spoken band 3 "B was not answered"
quit_within 3
kill -CONT "$BRLTTY_PID"
