#!/usr/bin/env bash
# A few keys of each group on a KX3, as an operator presses them: for each,
# the commands the radio received and the prompts spoken, in order.
source "$(dirname "$0")/e2e_lib.sh"

make_wave
write_config 1 38400
start_xvfb
start_sim --model KX3 --com 1
start_vorlin
wait_connected

# keys LAST-COMMAND KEY...: presses the keys and waits until the radio has
# received LAST-COMMAND since the mark.
keys() {
    local last=$1
    shift
    mark
    press "$@"
    local n=0
    until sim_since_mark | grep -qxF -- "$last"; do
        [ $n -lt 200 ] || fail "keys $*: the radio never received $last"
        sleep 0.05
        n=$((n + 1))
    done
}
# said PROMPT...: waits until the last prompt has been spoken since the mark,
# then checks all of them in order.
said() {
    wait_spoken "${!#}" 10 "\"${!#}\" was not spoken"
    spoken_since_mark | in_order "speech" "$@"
}

# On/off functions: plain toggles, and noise reduction confirmed from the display.
keys "PA1;" F1
said preamp on
keys "RA01;" F2
said at on
keys "K30;" F4
sim_since_mark | in_order "F4" "K31;" "SWH19;" "DS;" "K30;"
said nr on
keys "RA00;" F2
said at off

# Frequency: 10 kHz up, then a frequency typed on the keypad (14 MHz).
keys "FA00007110000;" Prior
settle 00007110000
# The keypad gives digits with NumLock on (Xvfb starts with it off). xdotool
# sends a keypad key's first keysym without a modifier: the server's
# NumLock makes it the digit.
press Num_Lock
keys "FA00014000000;" e KP_End KP_Left Return
said ok
settle 00014000000

# Transmit and back; the meter poll reads the SWR meanwhile.
keys "TX;" space
said tx on
wait_for "$WORK/sim.log" '^SW;$' 5 'an SWR poll while transmitting'
keys "RX;" space
said tx off

# Keyer mode speaks the radio's keyer speed; F leaves it and speaks the frequency.
keys "KS;" k
said Keyer 2 5 wpm
keys "PC005;" f
said keyer off 1 4 mhz

# Settings stepped with the arrows: power up twice from 5 W, AF gain down
# once from the radio's 30.
keys "PC007;" p Up Up
sim_since_mark | in_order "power steps" "PC006;" "PC007;"
keys "AG025;" a Down
said ag

# Radio menu 21 read out, then the tuner switched to bypass.
keys "MN255;" n 0 2 1 Return Return
sim_since_mark | in_order "menu read" "MN021;" "MP;" "MN255;"
said mn 0 2 1 mp 0 7 0
keys "MN255;" F12
sim_since_mark | in_order "tuner" "MN023;" "MP001;" "MN255;"
said tuner off

# Bands and memory channels: 80 m chosen on the keypad and saved in channel
# 3; then 20 m, which remembers the 14 MHz typed above; channel 3 brings
# 80 m back.
keys "FA00003600000;" b KP_Down
said 80 metres
settle 00003600000
mark
press c 3
said sch 3 ok
keys "FA00014000000;" b 6
said 20 metres
settle 00014000000
keys "FA00003600000;" g 3
said gch 3 ok

press q
wait_vorlin_exit 10
