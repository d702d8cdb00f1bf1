#!/usr/bin/env bash
# The port finder at the radios' pace: a radio at 4800 baud on COM5 beside
# another port (COM1, which never answers) is found well within 10 s. Each
# probe of a port without a radio ends after a fraction of a second, and the
# radios' own speeds are tried on both ports before any other.
source "$(dirname "$0")/e2e_lib.sh"

make_wave
write_config 1 9600
mkdir -p "$WORK/dosdevices"
# The machine's own ports stay out of the scan (links to nothing, as Wine
# makes for absent ports); the simulator's pass-through cable gives COM1, a
# pseudo-terminal with nobody at its far end.
for n in 2 3 4; do
    ln -s "/nonexistent/ttyS$((n - 1))" "$WORK/dosdevices/com$n"
done
start_sim --model K3 --com 5 --baud 4800 --relay-com 1
n=0
until [ -L "$WORK/dosdevices/com1" ]; do
    [ $n -lt 100 ] || fail "radiosim made no dosdevices/com1 within 5 s"
    sleep 0.05
    n=$((n + 1))
done

started=$(date +%s%N)
run_tracked "$WORK/kestrava.out" 10 "$KESTRAVA" --speech-log "$WORK/speech.log"
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
[ "$RUN_RC" -eq 0 ] || fail "kestrava ended with code $RUN_RC"
echo "kestrava found the radio in ${elapsed_ms} ms"

[ "$(grep -a '^Com:' "$WORK/kestrava.out" | tr -d '\n')" = "Com: 1 Com: 5 " ] ||
    fail "ports listed: $(grep -a '^Com:' "$WORK/kestrava.out" | tr '\n' ' ')"
spoken | in_order "finder speech" fcps radiofound 5 speed 4 8 0 0 baud cfuep
# Before it answered at 4800, the radio heard probes at 38400, 19200 and 9600
# only: none at a speed it lacks.
ignored=$(grep -o '^# ignored at [0-9]*' "$WORK/sim.log" | cut -d' ' -f4 | uniq | tr '\n' ' ')
[ "$ignored" = "38400 19200 9600 " ] || fail "the radio ignored probes at: $ignored"

tr -d '\r' <"$WORK/vor-lin.cfg" | head -n 2 >"$WORK/cfg.txt"
[ "$(cat "$WORK/cfg.txt")" = $'com=5\nspeed=4800' ] || fail "vor-lin.cfg begins: $(cat "$WORK/cfg.txt")"
