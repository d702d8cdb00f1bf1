#!/usr/bin/env bash
# --braille: each phrase on the braille display, then the display handed
# back. brltty of the test's own with its virtual driver (vr) and no screen
# driver, connected to a stand-in display that records what is shown; the
# panel talks to brltty through BrlAPI only.
#   shown: the start-up and F phrases appear; the panel ignores every key
#     and leaves tty mode after the hold (brltty's log of BrlAPI requests:
#     with no screen driver brltty does not redraw its own text then).
#   absent: no brltty: one line on standard error, the panel runs on.
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/private_brltty.sh"
case=${1:?usage: test_own_braille.sh shown|absent}

make_wave
write_config 1 38400
if [ "$case" = shown ]; then
    start_private_brltty
else
    pick_brlapi_socket
fi
start_xvfb
start_sim --model K3 --com 1
(cd "$WORK" && exec "$VORLIN" --speech-log "$WORK/speech.log" --braille) >"$WORK/vorlin.out" 2>&1 &
VORLIN_PID=$!
STARTED_PIDS+=("$VORLIN_PID")
wait_connected
spoken | in_order "start-up speech" cing k3 3 point 3 preamp off connected

if [ "$case" = absent ]; then
    press q
    wait_vorlin_exit 10
    [ "$(grep -c . "$WORK/vorlin.out")" = 1 ] || fail "expected one line on standard error: $(cat "$WORK/vorlin.out")"
    grep -q '^vorlin: braille: .*brltty' "$WORK/vorlin.out" || fail "no braille message: $(cat "$WORK/vorlin.out")"
    exit 0
fi

shown() {
    grep -a '	Visual "' "$WORK/display.log" | sed 's/^[0-9.]*	Visual "\(.*\)"$/\1/; s/ *$//'
}
wait_for "$WORK/display.log" 'Visual "7\.1 MHz LSB connected' 10 "the phrase ending in connected on the display"
shown | in_order "start-up on the display" "connecting" "K3 3.3" "preamp off" "7.1 MHz LSB connected"
# Held about three seconds, then the display is brltty's again.
# requests NAME: how many BrlAPI requests of that name brltty received.
requests() {
    grep -c "server: received $1 request" "$WORK/brltty.out" || true
}
# Waits until the panel has left tty mode as often as it entered it.
given_back() {
    local n=0
    until [ "$(requests LeaveTtyMode)" = "$(requests EnterTtyMode)" ]; do
        [ $n -lt 160 ] || fail "the display was not given back: $(requests EnterTtyMode) enter, $(requests LeaveTtyMode) leave"
        sleep 0.05
        n=$((n + 1))
    done
}
given_back
[ "$(requests IgnoreKeyRanges)" = "$(requests EnterTtyMode)" ] || fail "the panel did not leave every key to brltty"
press f
wait_for "$WORK/display.log" 'Visual "7\.1 MHz LSB  ' 10 "the F read-out on the display"
[ "$(requests EnterTtyMode)" -ge 2 ] || fail "the F read-out did not take the display again"
given_back
press q
wait_vorlin_exit 10
