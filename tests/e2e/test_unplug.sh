#!/usr/bin/env bash
# The radio's USB cable is pulled for three seconds while the panel runs and
# plugged in again, as a new device behind the same COM link: the panel
# opens its port again by itself, says "connected" within three seconds of
# the replug, keys reach the radio, and Q still ends it and saves the band
# memory.
source "$(dirname "$0")/e2e_lib.sh"

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

make_wave
write_config 1 38400
start_xvfb
start_sim --model KX3 --com 1 --unplug-ms 3000
start_vorlin
wait_connected

mark
kill -ALRM "$SIM_PID"
wait_for "$WORK/sim.log" '^# unplugged' 5 'the simulator unplugging the radio'
old_device=$(readlink "$WORK/dosdevices/com1" 2>/dev/null || true)
[ -z "$old_device" ] || fail "dosdevices/com1 still points to $old_device while unplugged"
wait_for "$WORK/sim.log" '^# plugged in' 10 'the simulator plugging the radio in again'
replugged=$(now_ms)
# The link was lost meanwhile (twenty missed polls take about two seconds),
# so the first frequency reply after the replug is announced.
wait_spoken connected 3 "no \"connected\" within 3 s of the replug"
echo "e2e: $E2E_NAME: \"connected\" $(($(now_ms) - replugged)) ms after the replug"
grep -q 'COM1 is open again' "$WORK/vorlin.out" || fail "the panel did not report opening COM1 again"

mark
press F1
n=0
until sim_since_mark | grep -qxE 'PA[01];'; do
    [ $n -lt 200 ] || fail "F1 did not reach the radio (no PA0; or PA1;) once plugged in again"
    sleep 0.05
    n=$((n + 1))
done
press q
wait_vorlin_exit 10
[ -s "$WORK/savmem.dat" ] || fail "no savmem.dat after Q"
