#!/usr/bin/env bash
# The port finder without a radio: a serial port that opens but never
# answers (COM5), the machine's own ports out of the scan. It says "radio
# not found", leaves vor-lin.cfg alone, writes one line on standard error
# and ends with exit code 3.
source "$(dirname "$0")/e2e_lib.sh"

make_wave
write_config 1 9600
cp "$WORK/vor-lin.cfg" "$WORK/before.cfg"
mkdir -p "$WORK/dosdevices"
# Links to nothing, as Wine makes for absent ports: the machine's ttyS0-31.
for n in $(seq 1 32); do
    [ "$n" = 5 ] || ln -s "/nonexistent/ttyS$((n - 1))" "$WORK/dosdevices/com$n"
done
start_sim --model KX3 --com 5 --fault silent

run_tracked "$WORK/kestrava.out" 30 "$KESTRAVA" --speech-log "$WORK/speech.log"
[ "$RUN_RC" -eq 3 ] || fail "kestrava ended with code $RUN_RC, not 3"
grep -qx 'kestrava: no radio answered on any serial port at any speed' "$WORK/kestrava.out" ||
    fail "no line on standard error: $(cat "$WORK/kestrava.out")"
spoken | in_order "finder speech" fcps rnf
cmp -s "$WORK/vor-lin.cfg" "$WORK/before.cfg" || fail "vor-lin.cfg changed although no radio was found"
