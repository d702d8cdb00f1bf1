#!/usr/bin/env bash
# --cat-link never replaces a file that is not a symbolic link: the panel says
# why on standard error, says "vrnf" as for a pass-through port it cannot
# open, runs on without a pass-through, and leaves the file as it was.
source "$(dirname "$0")/e2e_lib.sh"

make_wave
write_config 1 38400 0 1
printf 'my notes\n' >"$WORK/notes"
start_xvfb
start_sim --model KX3 --com 1
start_vorlin --cat-link "$WORK/notes"
wait_connected
spoken | in_order "start-up speech" kx3 vrnf connected
grep -q 'notes exists and is not a symbolic link' "$WORK/vorlin.out" ||
    fail "no reason on standard error: $(cat "$WORK/vorlin.out")"

press F2
wait_for "$WORK/sim.log" '^RA01;$' 10 'RA01; after F2'
press q
wait_vorlin_exit 10
[ "$(cat "$WORK/notes")" = "my notes" ] && [ ! -L "$WORK/notes" ] || fail "the file at the link's path was changed"
