#!/usr/bin/env bash
# The panel speaking through speech-dispatcher (--speech speech-dispatcher)
# with a private speech-dispatcher of the test's own.
#   capture: the output module writes each message to a file, so the test
#     sees the exact words of every phrase: the words of one read-out arrive
#     as one message.
#   espeak-ng: real speech to ALSA's null device, with real end events; the
#     panel waits for each phrase's end and goes on.
# The radio exchange and the speech log are those of the recordings.
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/private_speechd.sh"
module=${1:?usage: test_own_speech.sh capture|espeak-ng}
need speech-dispatcher

make_wave
write_config 1 38400
start_private_speechd "$WORK/speechd" "$module" || fail "speech-dispatcher did not start"
start_xvfb
start_sim --model K3 --com 1
(cd "$WORK" && exec "$VORLIN" --speech-log "$WORK/speech.log" --speech speech-dispatcher --speech-rate 50) \
    >"$WORK/vorlin.out" 2>&1 &
VORLIN_PID=$!
STARTED_PIDS+=("$VORLIN_PID")
wait_connected

# The speech log names the prompts as the recordings would play them.
spoken | in_order "start-up speech" cing k3 3 point 3 preamp off connected
sim_commands | in_order "commands at start-up" "FA00007100000;" "OM;" "MD1;" "PC005;" "MN023;" "AG;" "PA0;" "FA;"

if [ "$module" = capture ]; then
    wait_for "$WORK/speechd/spoken.txt" 'connected$' 10 'the phrase that ends in "connected"'
    expected=$'connecting\nK3 three point three\npreamp off\nseven point one megahertz LSB connected'
    [ "$(cat "$WORK/speechd/spoken.txt")" = "$expected" ] ||
        fail "start-up phrases: $(cat -A "$WORK/speechd/spoken.txt")"
fi

mark
press f
wait_spoken mhz 10 "F spoke no frequency"
if [ "$module" = capture ]; then
    wait_for "$WORK/speechd/spoken.txt" 'LSB$' 10 'the frequency read-out'
    [ "$(tail -n 1 "$WORK/speechd/spoken.txt")" = "seven point one megahertz LSB" ] ||
        fail "F read-out: $(tail -n 1 "$WORK/speechd/spoken.txt")"
fi
# Keys still work after the phrase's end was awaited: the band key speaks
# and the panel polls on.
mark
press b
wait_spoken band 10 "B spoke no band"
sleep 0.5
sim_since_mark | grep -q '^FA;$' || fail "no frequency poll after the read-out"
grep -q "recordings" "$WORK/vorlin.out" && fail "the panel fell back: $(cat "$WORK/vorlin.out")"

press Escape q
wait_vorlin_exit 10
