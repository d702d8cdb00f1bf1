#!/usr/bin/env bash
# Q ends the panel with its closing commands and saves the band memory; the
# next start tunes the radio to where the operator left it.
source "$(dirname "$0")/e2e_lib.sh"

make_wave
write_config 1 38400
start_xvfb
start_sim --model KX3 --com 1
start_vorlin
wait_connected

# 10 kHz up and the preamplifier on, each once the display shows the
# frequency (the band is stored at exit from the last VFO A reply).
#
# Without the first wait, a poll reply that left the radio before Page Up
# puts 7.100 back into the panel, and F1, which resends the frequency,
# tunes the radio back to 7.100: the 10 kHz step is lost. Keys pressed
# within about 100 ms of a frequency change can see this.
press Prior
wait_for "$WORK/sim.log" '^FA00007110000;$' 10 'FA00007110000; after Page Up'
settle 00007110000
press F1
wait_for "$WORK/sim.log" '^PA1;$' 10 'PA1; after F1'
mark
press q
wait_vorlin_exit 10
sim_since_mark | in_order "closing commands" "RX;"
# The panel set no FM deviation in this run: the radio's stored menu is left alone.
sim_since_mark | lacks "closing commands" "MN021;"
spoken_since_mark | in_order "closing speech" quit

tr -d '\r' <"$WORK/savmem.dat" >"$WORK/savmem.txt"
[ "$(sed -n 1p "$WORK/savmem.txt")" = "Vorlin v3.3   3.3b 4" ] ||
    fail "savmem.dat header is \"$(sed -n 1p "$WORK/savmem.txt")\""
[ "$(wc -l <"$WORK/savmem.txt")" -eq 23 ] || fail "savmem.dat has $(wc -l <"$WORK/savmem.txt") lines, not 23"
band4=$(sed -n 5p "$WORK/savmem.txt")
[ "${band4:3:11}" = "00007110000" ] || fail "40 m record \"$band4\" does not hold 7.110 MHz"
[ "${band4: -1}" = "1" ] || fail "40 m record \"$band4\" does not hold the preamplifier on"

# Second run in the same folder: the radio is tuned to 7.110 MHz and the
# preamplifier is switched on again.
kill "$SIM_PID"
wait "$SIM_PID" 2>/dev/null || true
rm -f "$WORK/sim.log" "$WORK/speech.log"
start_sim --model KX3 --com 1
start_vorlin
wait_connected
sim_commands | in_order "second start" "FA00007110000;" "OM;" "PA1;"
press q
wait_vorlin_exit 10
