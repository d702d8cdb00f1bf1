#!/usr/bin/env bash
# --speech speech-dispatcher with a speech-dispatcher that stops answering
# (SIGSTOP, as a hung service looks to the panel):
#   phrase: espeak-ng's module, held stopped so that the F read-out it takes
#     never ends, then the service stopped while F is being spoken. The
#     panel gives the phrase up a second after the service stops answering
#     (asked once the phrase runs past its expected length), not at the
#     phrase's own limit, says so once, and answers the keys pressed
#     meanwhile and after it with the recordings; Q ends it within 3 s.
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

if [ "$case" = quit ]; then
    wait_for "$WORK/speechd/spoken.txt" 'connected$' 10 'the phrase that ends in "connected"'
    sleep 0.3
    kill -STOP "$speechd_pid"
    quit_within 3
    kill -CONT "$speechd_pid"
pkill -CONT -P "$speechd_pid" || true
    exit 0
fi

# Stopped in the middle of the F read-out: its output module first, so the
# phrase it takes cannot end, then, once F is being spoken, the service.
pkill -STOP -P "$speechd_pid" || true
mark
press f
sleep 0.3
kill -STOP "$speechd_pid"
# B pressed while the read-out is stuck: handled once the phrase is given
# up, which the panel does when the service no longer answers a question
# asked after the phrase's expected length; then spoken with the recordings.
start=$(date +%s%N)
press b
wait_spoken band 15 "B pressed while the read-out was stuck was never handled"
took=$((($(date +%s%N) - start) / 1000000))
echo "B handled $took ms after it was pressed"
[ "$took" -lt 6000 ] || fail "B waited $took ms for the stuck read-out (at most 6000)"
mark
press f
wait_spoken mhz 3 "F was not answered with the recordings"
grep -q "speech-dispatcher: no answer within" "$WORK/vorlin.out" ||
    fail "no fall-back message: $(cat "$WORK/vorlin.out")"
quit_within 3
kill -CONT "$speechd_pid"
pkill -CONT -P "$speechd_pid" || true
