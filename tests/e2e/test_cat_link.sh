#!/usr/bin/env bash
# The pass-through port the panel makes itself: with --cat-link PATH the
# panel links PATH to a pseudo-terminal of its own, and a CAT program (hamlib's
# rigctl, as a KX3) opens PATH as it would the radio. Each rigctl run opens
# and closes the port, so the later runs show that the port survives a CAT
# program closing it. A link left behind by a panel that was killed is
# replaced; the link is gone once the panel has ended.
E2E_DEADLINE=80
source "$(dirname "$0")/e2e_lib.sh"
need rigctl

make_wave
# Line 7 names no port: the option alone gives the pass-through.
write_config 1 38400 0 1
link=$WORK/cat-link
ln -s /dev/pts/nonexistent "$link"
start_xvfb
start_sim --model KX3 --com 1
start_vorlin --cat-link "$link"
wait_connected
spoken | lacks "start-up speech" vrnf
[ -L "$link" ] || fail "$link is not a symbolic link"
target=$(readlink "$link")
[[ "$target" == /dev/pts/[0-9]* ]] || fail "$link points to $target, not to a pseudo-terminal"

# rig_session OUTFILE COMMAND...: one rigctl run through the link. The panel
# forwards one command per timer tick and waits one "delay" for its answer;
# on a loaded machine an answer can miss that wait and hamlib gives up, so a
# failed run is tried again, up to three times.
rig_session() {
    local out=$1 attempts=0
    shift
    RUN_RC=1
    while [ "$RUN_RC" -ne 0 ] && [ $attempts -lt 3 ]; do
        attempts=$((attempts + 1))
        run_tracked "$out" 30 rigctl -m 2045 -r "$link" -s 38400 "$@"
    done
    [ "$RUN_RC" -eq 0 ] || fail "rigctl $* failed $attempts times: $(tail -n 1 "$out")"
}

rig_session "$WORK/rigctl.out" f
[ "$(cat "$WORK/rigctl.out")" = "7100000" ] || fail "rigctl read \"$(cat "$WORK/rigctl.out")\", not 7100000"
rig_session "$WORK/rigctl.out" F 14076000
wait_for "$WORK/sim.log" '^FA00014076000;$' 5 'the new frequency at the radio'
rig_session "$WORK/rigctl.out" f
[ "$(cat "$WORK/rigctl.out")" = "14076000" ] ||
    fail "rigctl read back \"$(cat "$WORK/rigctl.out")\", not 14076000"

# The panel follows: its polls see the new frequency and F speaks it.
wait_for "$WORK/debug.dat" '^RX=FA00014076000;' 5 'a poll reply with the new frequency'
mark
press f
wait_spoken mhz 5 "F spoke no frequency"
spoken_since_mark | in_order "frequency read-out" 1 4 point 0 7 6 mhz

press q
wait_vorlin_exit 10
[ ! -e "$link" ] && [ ! -L "$link" ] || fail "$link is still there after the panel ended"
