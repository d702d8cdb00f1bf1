#!/usr/bin/env bash
# Start-up against each model: the identification and read-out commands in
# the order the radio receives them, the model announced, then "connected".
source "$(dirname "$0")/e2e_lib.sh"
model=${1:?usage: test_startup.sh K3|KX2|KX3}

make_wave
write_config 1 38400
start_xvfb
start_sim --model "$model" --com 1
start_vorlin
wait_connected

# The extended reporting is K31 on all three (K21 only changes how the KX2
# reports data modes).
on=K31 off=K30
case $model in
    K3) prompt=k3 ;;
    KX2) prompt=kx2 ;;
    KX3) prompt=kx3 ;;
esac
# No memory file yet: band 4, 7.1 MHz LSB, preamplifier off, power 5 W.
expected=("FA00007100000;" "OM;" "MD1;" "RA00;" "NB0;" "PC005;" "FR0;" "$on;" "MN023;" "MP;" "MN255;")
if [ "$model" != KX2 ]; then
    expected+=("DS;")
fi
expected+=("$off;" "SQ;" "NL;" "AG;" "PA0;" "FA;" "BG;")
sim_commands | in_order "commands at start-up" "${expected[@]}"
if [ "$model" = KX2 ]; then
    sim_commands | lacks "KX2 start-up" "DS;"
fi
spoken | in_order "start-up speech" cing "$prompt" 3 point 3 preamp off connected
for other in k3 kx2 kx3; do
    if [ "$other" != "$prompt" ]; then
        spoken | lacks "start-up speech" "$other"
    fi
done
grep -q '^TX=OM;' "$WORK/debug.dat" || fail "debug.dat has no TX=OM; record"
grep -q '^RX=FA00007100000;' "$WORK/debug.dat" || fail "debug.dat has no RX= record of the frequency poll"

press q
wait_vorlin_exit 10
