#!/usr/bin/env bash
# A real CAT program (hamlib's rigctl, as a KX3) works the radio through the
# panel's pass-through port: it reads the frequency, sets a new one, and the
# panel follows.
E2E_DEADLINE=80
source "$(dirname "$0")/e2e_lib.sh"
need rigctl

make_wave
write_config 1 38400 2 1
start_xvfb
start_sim --model KX3 --com 1 --relay-com 2 --relay-client "$WORK/cat-client"
start_vorlin
wait_connected

# One session: read the frequency, set a new one, read it back. The panel
# forwards one command per pass and waits one "delay" for each answer; on a
# loaded machine an answer can miss that wait and hamlib gives up on the
# session, so a failed session is tried again, up to three times.
attempts=0
RUN_RC=1
while [ "$RUN_RC" -ne 0 ] && [ $attempts -lt 3 ]; do
    attempts=$((attempts + 1))
    run_tracked "$WORK/rigctl.out" 30 rigctl -m 2045 -r "$WORK/cat-client" -s 38400 f F 14076000 f
done
[ "$RUN_RC" -eq 0 ] || fail "rigctl failed $attempts times: $(tail -n 1 "$WORK/rigctl.out")"
echo "rigctl session succeeded on attempt $attempts"
[ "$(sed -n 1p "$WORK/rigctl.out")" = "7100000" ] || fail "rigctl read \"$(sed -n 1p "$WORK/rigctl.out")\", not 7100000"
[ "$(sed -n 2p "$WORK/rigctl.out")" = "14076000" ] ||
    fail "rigctl read back \"$(sed -n 2p "$WORK/rigctl.out")\", not 14076000"
wait_for "$WORK/sim.log" '^FA00014076000;$' 5 'the new frequency at the radio'
grep -q '^\*\*\*VRX1=.*FA00014076000;' "$WORK/debug.dat" || fail "debug.dat shows no command from the CAT program"
# The panel's own polls now see the new frequency, and F speaks it.
wait_for "$WORK/debug.dat" '^RX=FA00014076000;' 5 'a poll reply with the new frequency'
mark
press f
wait_spoken mhz 5 "F spoke no frequency"
spoken_since_mark | in_order "frequency read-out" 1 4 point 0 7 6 mhz
press q
wait_vorlin_exit 10
