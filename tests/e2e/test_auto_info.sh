#!/usr/bin/env bash
# A radio whose owner left auto-info on (AI1 or AI2 at power-up) sends frames
# nobody asked for until it is told "AI0;". The panel says that first, so
# the same keys give the same read-out as with auto-info off.
source "$(dirname "$0")/e2e_lib.sh"

make_wave
write_config 1 38400
start_xvfb

# session AI: start-up, the frequency, the band, the S-meter and Q, on a KX3
# with auto-info AI at power-up; leaves the prompt names in said-AI.txt.
session() {
    local ai=$1
    rm -f "$WORK/speech.log" "$WORK/sim.log" "$WORK/savmem.dat" "$WORK/debug.dat"
    # The radio already on the panel's 40 m: no band change at start, whose
    # 500 ms would make the number of model queries vary from run to run.
    start_sim --model KX3 --com 1 --auto-info "$ai" --freq 7100000
    start_vorlin
    wait_connected
    mark
    press f
    wait_spoken mhz 10 "AI$ai: F spoke no frequency"
    press b
    wait_spoken metres 10 "AI$ai: B spoke no band"
    press Escape s
    wait_spoken s.wav 10 "AI$ai: S spoke no S-meter"
    press q
    wait_vorlin_exit 15
    head -n 1 "$WORK/sim.log" | grep -qx 'AI0;' || fail "AI$ai: the first command was not AI0;"
    cut -f2 "$WORK/speech.log" >"$WORK/said-$ai.txt"
    kill "$SIM_PID"
    wait "$SIM_PID" 2>/dev/null || true
}

session 0
session 1
session 2
for ai in 1 2; do
    diff "$WORK/said-0.txt" "$WORK/said-$ai.txt" >"$WORK/diff-$ai.txt" ||
        fail "auto-info $ai at power-up changed what was spoken: $(cat "$WORK/diff-$ai.txt")"
done
