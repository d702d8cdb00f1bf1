#!/usr/bin/env bash
# --speech speech-dispatcher when the service cannot speak: one line on
# standard error, and the panel runs on with the recordings.
#   missing: no speech-dispatcher at the address given.
#   mute: a socket that takes the connection and never answers.
source "$(dirname "$0")/e2e_lib.sh"
case=${1:?usage: test_own_speech_fallback.sh missing|mute}
need python3

make_wave
write_config 1 38400
export SPEECHD_ADDRESS="unix_socket:$WORK/speechd.sock"
if [ "$case" = mute ]; then
    python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(4)
held = []
while True:
    c, _ = s.accept()
    held.append(c)
' "$WORK/speechd.sock" &
    STARTED_PIDS+=("$!")
    wait_for_socket=0
    while [ ! -S "$WORK/speechd.sock" ]; do
        [ $wait_for_socket -lt 100 ] || fail "the mute service made no socket"
        sleep 0.05
        wait_for_socket=$((wait_for_socket + 1))
    done
fi
start_xvfb
start_sim --model KX3 --com 1
(cd "$WORK" && exec "$VORLIN" --speech-log "$WORK/speech.log" --speech speech-dispatcher) \
    >"$WORK/vorlin.out" 2>&1 &
VORLIN_PID=$!
STARTED_PIDS+=("$VORLIN_PID")
wait_connected
spoken | in_order "start-up speech" cing kx3 3 point 3 preamp off connected
mark
press f
wait_spoken mhz 10 "F spoke no frequency"
press q
wait_vorlin_exit 10
[ "$(grep -c . "$WORK/vorlin.out")" = 1 ] || fail "expected one line on standard error: $(cat "$WORK/vorlin.out")"
grep -q '^vorlin: speech-dispatcher: .*recordings' "$WORK/vorlin.out" || fail "no fall-back message: $(cat "$WORK/vorlin.out")"
