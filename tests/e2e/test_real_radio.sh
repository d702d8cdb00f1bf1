#!/usr/bin/env bash
# The panel against a simulated radio that behaves as the maker documents it:
# T, split, mode, repeater offset and spot on one model, checked through the
# commands the radio received, what was spoken, and the radio's transmit
# journal (every carrier it keyed, with what started and ended it).
#
# test_real_radio.sh MODEL TUNER [AUTOINFO]
#   MODEL     K3, KX2 or KX3
#   TUNER     atu (a tuner fitted) or none
#   AUTOINFO  the radio's auto-info setting at power-up, 0 (default), 1 or 2
source "$(dirname "$0")/e2e_lib.sh"

MODEL=${1:?model}
TUNER=${2:?atu or none}
AUTOINFO=${3:-0}

case "$MODEL" in
    K3) ATU_TAP="SWT19;" SPOT="SWT42;" OFFSET="SWH17;" ;;
    KX2) ATU_TAP="SWT20;" SPOT="" OFFSET="" ;;
    KX3) ATU_TAP="SWT44;" SPOT="SWT28;" OFFSET="SWH14;" ;;
    *) fail "unknown model $MODEL" ;;
esac
sim_args=(--model "$MODEL" --com 1 --auto-info "$AUTOINFO" --atu-tune-ms 700)
[ "$TUNER" = atu ] || sim_args+=(--no-atu)

# Starts on 10 m in USB with the preamplifier off (the memory file names
# band 10 by the character ":").
write_memory 10 '02A00028400000B000284000000'
sed -i '1s/ 10\r$/ :\r/' "$WORK/savmem.dat"
make_wave
write_config 1 38400
start_xvfb
start_sim "${sim_args[@]}"
start_vorlin
wait_connected

journal_since_mark() {
    tail -n +"$((SIM_MARK + 1))" "$WORK/sim.log" | grep '^# carrier' || true
}

# ---- T
if [ "$TUNER" = atu ]; then
    # The radio's own tune: its tap, then nothing pressed until the radio has
    # stopped transmitting by itself, and "off" only then.
    step off.wav t
    spoken_since_mark | in_order "T speech" tune.wav on.wav tune.wav off.wav
    journal_since_mark | in_order "T journal" "# carrier on: ATU, started by $ATU_TAP" "# carrier off: ATU, ended by itself"
    tail -n +"$((SIM_MARK + 1))" "$WORK/sim.log" |
        awk -v tap="$ATU_TAP" '$0 == tap { on = 1; next } /^# carrier off/ { on = 0 } on && /^SW[TH]/ { bad = $0 }
            END { if (bad != "") { print "a switch while the tune transmitted: " bad; exit 1 } }' ||
        fail "T: a switch was pressed while the tune transmitted"
else
    # No tuner: T keys the TUNE carrier, announced; only T and S work while
    # it is on; T again ends it.
    step on.wav t
    journal_since_mark | in_order "TUNE on" "# carrier on: TUNE, started by SWH16;"
    step ton F1
    step off.wav t
    spoken_since_mark | in_order "T speech" tune.wav off.wav
    journal_since_mark | in_order "TUNE off" "# carrier off: TUNE, ended by RX;"
fi

# ---- Split on and off: off is "FR0" (the documented way to cancel it) and "FT0".
step split v
sim_since_mark | in_order "split on" "FT1;"
step off v
sim_since_mark | in_order "split off" "FR0;" "FT0;"

# ---- M from USB: CW, AM, then FM on 10 m, except on the KX2, which has no FM.
mark
press m m m
if [ "$MODEL" = KX2 ]; then
    wait_spoken lsb.wav 15 "M on the KX2 never came round to LSB"
    sleep 0.5
    sim_since_mark | lacks "KX2 mode" "MD4;"
    # V in LSB is split, never the repeater path, and never the KX2's SPLIT switch.
    step split v
    step off v
else
    wait_spoken nar 15 "M never came to narrow FM"
    sim_since_mark | in_order "FM" "MD4;"
    # V in narrow FM on 10 m: the radio's own repeater offset by its switch.
    step on v
    spoken_since_mark | in_order "offset on" repeater on
    sim_since_mark | in_order "offset on" "$OFFSET"
    step off v
    spoken_since_mark | in_order "offset off" repeater off
    press m # back to LSB
fi

# ---- Z in CW: the spot switch where the model has one for CAT; the KX2 has none.
step cw.wav m m
step mhz z f
if [ -n "$SPOT" ]; then
    sim_since_mark | in_order "spot" "$SPOT"
    spoken_since_mark | in_order "spot" spot
else
    spoken_since_mark | lacks "KX2 spot" spot
    if sim_since_mark | grep -q '^SW'; then
        fail "Z on the KX2 pressed a switch: $(sim_since_mark | grep '^SW')"
    fi
fi

# ---- Q, and what the whole session never did.
mark
press q
wait_vorlin_exit 15
commands=$(sim_commands)
grep -q '^RO' <<<"$commands" && fail "an RO command went out: RO is the RIT/XIT offset"
grep -qx 'SWH19;' <<<"$commands" && [ "$MODEL" = K3 ] && fail "SWH19 went to the K3: it toggles its tuner mode"
grep -qx 'SWH18;' <<<"$commands" && [ "$MODEL" = KX2 ] && fail "SWH18 went to the KX2: it is SPLIT"
grep -qx 'MD4;' <<<"$commands" && [ "$MODEL" = KX2 ] && fail "FM was asked of the KX2"
head -n 1 <<<"$commands" | grep -qx 'AI0;' || fail "the first command was not AI0;"

# Every carrier the radio keyed was announced, and none outlived the panel.
keyed=$(grep -c '^# carrier on' "$WORK/sim.log" || true)
announced=$(spoken | awk 'prev == "tune.wav" && $0 == "on.wav" { n++ } prev == "tx" && $0 == "on" { n++ } { prev = $0 } END { print n + 0 }')
[ "$keyed" = "$announced" ] || fail "the radio keyed $keyed carriers, the panel announced $announced"
last=$(grep '^# carrier' "$WORK/sim.log" | tail -n 1)
case "$last" in
    "" | "# carrier off"*) ;;
    *) fail "a carrier was still on when the panel ended: $last" ;;
esac
