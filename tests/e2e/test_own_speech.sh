#!/usr/bin/env bash
# The panel speaking through speech-dispatcher (--speech speech-dispatcher):
# a private speech-dispatcher whose output module writes each message to a
# file, so the test sees the exact words of every phrase. The words of one
# read-out arrive as one message; the radio exchange and the speech log are
# those of the recordings.
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/private_speechd.sh"
need speech-dispatcher

make_wave
write_config 1 38400
start_private_speechd "$WORK/speechd" capture || fail "speech-dispatcher did not start"
start_xvfb
start_sim --model K3 --com 1
(cd "$WORK" && exec "$VORLIN" --speech-log "$WORK/speech.log" --speech speech-dispatcher --speech-rate 50) \
    >"$WORK/vorlin.out" 2>&1 &
VORLIN_PID=$!
STARTED_PIDS+=("$VORLIN_PID")
wait_connected
wait_for "$WORK/speechd/spoken.txt" 'connected$' 10 'the phrase that ends in "connected"'
cp "$WORK/speechd/spoken.txt" "$WORK/startup-phrases.txt"
cat "$WORK/startup-phrases.txt"
press q
wait_vorlin_exit 10
