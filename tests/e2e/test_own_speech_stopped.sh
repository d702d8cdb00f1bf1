#!/usr/bin/env bash
# --speech speech-dispatcher with a speech-dispatcher that stops answering
# (SIGSTOP, as a hung service looks to the panel):
#   phrase: real speech (espeak-ng to ALSA's null device), so that a phrase
#     lasts seconds; stopped while the F read-out is being spoken. The panel
#     gives the phrase up at its limit, says so once, and answers the keys
#     pressed meanwhile and after it with the recordings; Q ends it within
#     3 s.
#   quit: the capture module (each phrase ends once written); stopped once
#     the start-up phrases have ended, just before Q: the last words wait
#     about a second and the panel ends within 3 s.
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/private_speechd.sh"
case=${1:?usage: test_own_speech_stopped.sh phrase|quit}
need speech-dispatcher

make_wave
write_config 1 38400
module=espeak-ng
[ "$case" = quit ] && module=capture
start_private_speechd "$WORK/speechd" "$module" || fail "speech-dispatcher did not start"
start_xvfb
start_sim --model K3 --com 1
start_vorlin --speech speech-dispatcher
wait_connected
speechd_pid=$(cat "$WORK/speechd/speechd.pid")

# quit_within SECONDS: presses Q and waits for the panel to end; prints the
# time it took.
quit_within() {
    local start
    start=$(date +%s%N)
    press q
    wait_vorlin_exit "$1"
    echo "the panel ended $((($(date +%s%N) - start) / 1000000)) ms after Q"
}

if [ "$case" = quit ]; then
    wait_for "$WORK/speechd/spoken.txt" 'connected$' 10 'the phrase that ends in "connected"'
    sleep 0.3
    kill -STOP "$speechd_pid"
    quit_within 3
    kill -CONT "$speechd_pid"
    exit 0
fi

mark
press f
sleep 0.5
kill -STOP "$speechd_pid"
# B and F pressed while the read-out is stuck: both answered once the
# phrase is given up, then with the recordings.
press b
wait_spoken band 15 "B pressed after speech-dispatcher stopped was not answered"
mark
press f
wait_spoken mhz 3 "F was not answered with the recordings"
grep -q "speech-dispatcher: no answer within" "$WORK/vorlin.out" ||
    fail "no fall-back message: $(cat "$WORK/vorlin.out")"
quit_within 3
kill -CONT "$speechd_pid"
