#!/usr/bin/env bash
# A pass-through port that cannot be opened: "vrnf" at the end of start-up
# and a line on standard error naming it, and the panel runs on and answers
# keys.
source "$(dirname "$0")/e2e_lib.sh"

make_wave
write_config 1 38400 9 1
mkdir -p "$WORK/dosdevices"
ln -s /nonexistent/ttyS8 "$WORK/dosdevices/com9"
start_xvfb
start_sim --model KX3 --com 1
start_vorlin
wait_connected
spoken | in_order "start-up speech" kx3 preamp off vrnf connected
grep -qx 'vorlin: the pass-through port COM9 could not be opened (vor-lin.cfg line 7)' "$WORK/vorlin.out" ||
    fail "no line on standard error for the pass-through port: $(cat "$WORK/vorlin.out")"

mark
press F2
wait_for "$WORK/sim.log" '^RA01;$' 10 'RA01; after F2'
press q
wait_vorlin_exit 10
