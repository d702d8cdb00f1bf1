#!/usr/bin/env bash
# The port finder finds a radio that answers only at 38400 baud on COM3
# (COM1 and COM2 absent), says so, and rewrites vor-lin.cfg.
source "$(dirname "$0")/e2e_lib.sh"

make_wave
write_config 1 4800
mkdir -p "$WORK/dosdevices"
# Absent ports in the form Wine uses (a link to nothing), so that the
# machine's own /dev/ttyS0 and /dev/ttyS1 are not scanned.
ln -s /nonexistent/ttyS0 "$WORK/dosdevices/com1"
ln -s /nonexistent/ttyS1 "$WORK/dosdevices/com2"
start_sim --model KX3 --com 3 --baud 38400

run_tracked "$WORK/kestrava.out" 45 "$KESTRAVA" --speech-log "$WORK/speech.log"
[ "$RUN_RC" -eq 0 ] || fail "kestrava ended with code $RUN_RC"

grep -q 'Kestrava' "$WORK/kestrava.out" || fail "no banner on the console"
grep -q 'Com: 3 ' "$WORK/kestrava.out" || fail "no \"Com: 3 \" line on the console"
if grep -qE 'Com: (1|2|4) ' "$WORK/kestrava.out"; then
    fail "a port other than 3 was listed"
fi
spoken | in_order "finder speech" kstv 1 point 0 ksts fcps radiofound 3 speed 3 8 4 0 0 baud delay cfuep
# 38400, the radios' fastest speed, is tried first: the first probe finds it.
if grep -q '^# ignored at' "$WORK/sim.log"; then
    fail "a probe at another speed came before the one at 38400 baud"
fi
sim_commands | in_order "probe at 38400" "FA;"

tr -d '\r' <"$WORK/vor-lin.cfg" >"$WORK/cfg.txt"
expected=$'com=3\nspeed=38400\npower=5\nswr=0\nsmcorr=1\nrptof=-1000\ncatcom=0\ndebug=1'
[ "$(cat "$WORK/cfg.txt")" = "$expected" ] || fail "vor-lin.cfg is now: $(cat "$WORK/cfg.txt")"
