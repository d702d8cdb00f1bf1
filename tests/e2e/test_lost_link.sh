#!/usr/bin/env bash
# The radio stops answering while the panel runs: keys answer "nc" until the
# radio is back, then "connected" is announced and keys work again.
source "$(dirname "$0")/e2e_lib.sh"

make_wave
write_config 1 38400
start_xvfb
start_sim --model K3 --com 1
start_vorlin
wait_connected

kill -USR1 "$SIM_PID"
wait_for "$WORK/sim.log" '^# silent$' 5 'the simulator going silent'
# Twenty unanswered polls take about two seconds; ask with F until "nc".
mark
tries=0
until spoken_since_mark | grep -qx nc; do
    [ $tries -lt 10 ] || fail "keys never answered \"nc\" while the radio was silent"
    sleep 1
    press f
    tries=$((tries + 1))
done
# Once lost, a key only says "nc" and sends nothing.
mark
press F2
wait_spoken nc 5 "F2 did not say \"nc\" while the link was lost"
sleep 0.3
if sim_since_mark | grep -q '^RA'; then
    fail "F2 sent $(sim_since_mark | grep '^RA') while the link was lost"
fi

mark
kill -USR2 "$SIM_PID"
wait_for "$WORK/sim.log" '^# answering$' 5 'the simulator answering again'
wait_spoken connected 5 "no \"connected\" within 5 s of the radio answering again"
mark
press F2
wait_for "$WORK/sim.log" '^RA01;$' 10 'RA01; after F2 once connected again'
spoken_since_mark | in_order "F2 after reconnection" at on
spoken_since_mark | lacks "F2 after reconnection" nc
press q
wait_vorlin_exit 10
