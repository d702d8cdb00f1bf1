#!/usr/bin/env bash
# A radio that never answers (or answers only line noise): the start band's
# frequency from the memory file, nine model queries, "rnf", a line on
# standard error naming the port and speed, exit code 3, and the memory file
# left exactly as it was.
source "$(dirname "$0")/e2e_lib.sh"
fault=${1:-silent}

make_wave
write_config 1 38400
write_memory 6 "02A00014074000B000140740001"
cp "$WORK/savmem.dat" "$WORK/savmem.before"
start_xvfb
start_sim --model KX3 --com 1 --fault "$fault"
start_vorlin
wait_vorlin_exit 20 3
grep -qx 'vorlin: no radio answered on COM1 at 38400 baud (vor-lin.cfg lines 1 and 2)' "$WORK/vorlin.out" ||
    fail "no line on standard error for the radio not found: $(cat "$WORK/vorlin.out")"

sim_commands | in_order "commands" "FA00014074000;" "OM;"
[ "$(sim_commands | grep -cx 'OM;')" -eq 9 ] || fail "expected 9 OM; queries, got $(sim_commands | grep -cx 'OM;')"
spoken | in_order "speech" cing rnf
spoken | lacks "speech" connected
cmp -s "$WORK/savmem.dat" "$WORK/savmem.before" || fail "savmem.dat changed although the radio was not found"
