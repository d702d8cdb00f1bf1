#!/usr/bin/env bash
# The radio's line hangs up while the panel runs (a USB cable pulled): the
# panel keeps running, keys say "not connected", and Q still ends it with
# code 0.
source "$(dirname "$0")/e2e_lib.sh"

make_wave
write_config 1 38400
start_xvfb
# Start-up takes about 20 commands; the line drops some polls later.
start_sim --model KX3 --com 1 --fault hangup --hangup-after 60
start_vorlin
wait_connected

n=0
while kill -0 "$SIM_PID" 2>/dev/null; do
    [ $n -lt 200 ] || fail "the simulated radio did not hang up"
    sleep 0.05
    n=$((n + 1))
done
grep -qx '# hang-up' "$WORK/sim.log" || fail "the simulator ended without its hang-up"

mark
tries=0
until spoken_since_mark | grep -qx nc; do
    [ $tries -lt 10 ] || fail "keys never answered \"nc\" after the hang-up"
    kill -0 "$VORLIN_PID" 2>/dev/null || fail "vorlin ended after the hang-up"
    sleep 1
    press f
    tries=$((tries + 1))
done
press q
wait_vorlin_exit 10
[ -f "$WORK/savmem.dat" ] || fail "no savmem.dat after Q"
