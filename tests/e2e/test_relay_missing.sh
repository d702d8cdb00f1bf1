#!/usr/bin/env bash
# A pass-through port that cannot be opened: "vrnf" at the end of start-up,
# and the panel runs on and answers keys.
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

mark
press F2
wait_for "$WORK/sim.log" '^RA01;$' 10 'RA01; after F2'
press q
wait_vorlin_exit 10
