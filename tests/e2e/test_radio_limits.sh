#!/usr/bin/env bash
# The panel's settings and waits against a simulated radio with the real
# radios' ranges and timing: a band change that defers every command for
# 500 ms (at start and after a frequency entry), front-panel switches whose
# effect shows 300 ms after the press, power that the radio clamps or refuses
# above its own top, and (with FIRMWARE old) a radio without SW and, on the
# K3, the CW tuning aid switched on. Also: a menu read the radio refuses,
# and on the KX3 the FM deviation menu read, set and put back.
#
# test_radio_limits.sh MODEL [FIRMWARE]
#   MODEL     K3, KX2 or KX3
#   FIRMWARE  new (default) or old
source "$(dirname "$0")/e2e_lib.sh"

MODEL=${1:?model}
FIRMWARE=${2:-new}

case "$MODEL" in
    K3) NR="SWT34;" OVER=refuse ;;
    KX2) NR="SWH19;" OVER=clamp ;;
    KX3) NR="SWH19;" OVER=clamp ;;
    *) fail "unknown model $MODEL" ;;
esac
# The radio starts on 20 m; the panel's memory is on 40 m, so its first
# frequency is a band change.
sim_args=(--model "$MODEL" --com 1 --freq 14074000 --band-change-ms 500 --switch-ms 300
    --over-range "$OVER")
if [ "$FIRMWARE" = old ]; then
    sim_args+=(--old-firmware)
    [ "$MODEL" = K3 ] && sim_args+=(--cwt)
fi

make_wave
write_config 1 38400
# A configured 20 W, more than any of the three takes on 40 m without an amplifier.
sed -i '3s/power=5/power=20/' "$WORK/vor-lin.cfg"
start_xvfb
start_sim "${sim_args[@]}"
start_vorlin
wait_connected

# The start-up reads waited out the band change: no false "not connected"
# and no AF gain forced to 25.
spoken | lacks "start" nc
sim_commands | lacks "start" "AG025;"

if [ "$FIRMWARE" = new ]; then
    # ---- Power: what is spoken is what the radio took of the configured
    # 20 W; Up says "max" at the radio's 12 W top on 40 m.
    case "$OVER" in
        refuse) took=(1 0) ;; # the radio kept its 10 W
        clamp) took=(1 2) ;;  # the radio took its top
    esac
    step watts p
    spoken_since_mark | in_order "power spoken" Power "${took[@]}" watts
    mark
    press Up Up Up
    wait_spoken max 15 "Up at the radio's top did not say max"
    sleep 1
    sim_since_mark | grep '^PC[0-9]' | awk '{ v = substr($0, 3, 3) + 0; if (v > 12) { print "PC above 12 W: " $0; bad = 1 } }
        END { exit bad }' || fail "power was set above the radio's top"

    # ---- A frequency in another band (a 500 ms band change) and at once F4:
    # the display read waits for the radio, and the slow switch is pressed
    # once, not twice.
    mark
    press e 2 1 period 2 Return F4
    if [ "$MODEL" = KX2 ]; then
        wait_spoken tog 15 "F4 on the KX2 was not reported"
    else
        wait_spoken nr 15 "F4 did not speak noise reduction"
        sleep 0.3
        spoken_since_mark | in_order "noise reduction" ok nr on
    fi
    sleep 1
    presses=$(sim_since_mark | grep -cxF "$NR" || true)
    [ "$presses" = 1 ] || fail "noise reduction was pressed $presses times"

    # ---- A menu entry the radio does not let MP read: "invalid", and the
    # radio's menu is closed again.
    step invalid n 0 0 5 Return Return
    sim_since_mark | in_order "menu refused" "MN005;" "MP;" "MN255;"

    if [ "$MODEL" = KX3 ]; then
        # ---- FM on 10 m: the deviation menu (21) is read before it is set.
        step ok e 2 9 period 6 Return
        mark
        for _ in 1 2 3 4 5; do
            press m
            sleep 0.4
            spoken_since_mark | grep -qx nar && break
        done
        wait_spoken nar 5 "M never came to narrow FM"
        sleep 0.5
        sim_since_mark | in_order "FM deviation set" "MD4;" "MN021;" "MP;" "MP050;" "MN255;"
    fi
else
    # ---- A radio without SW: S while transmitting has no reading.
    step on space
    spoken_since_mark | in_order "transmit" tx on
    step noread s
    spoken_since_mark | in_order "SWR" SWR noread
    step off space
    if [ "$MODEL" = K3 ]; then
        # ---- The K3's CW tuning aid is not read as S units.
        step cw.wav m m
        step noread s
        spoken_since_mark | in_order "tuning aid" s.wav noread
    fi
fi

# ---- Q: the stored FM deviation menu is put back where the panel changed
# it (the KX3's 070, as read), and never touched otherwise.
mark
press q
wait_vorlin_exit 15
if [ "$MODEL" = KX3 ] && [ "$FIRMWARE" = new ]; then
    sim_since_mark | in_order "FM deviation put back" "MN021;" "MP070;" "MN255;" "RX;"
else
    sim_commands | lacks "session" "MN021;"
fi
