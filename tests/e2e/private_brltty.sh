# A private brltty for the tests: its virtual driver (vr) connected to the
# stand-in display of braille_display.py (which logs what is shown to
# $WORK/display.log), no screen driver, a BrlAPI socket number of its own,
# logging BrlAPI requests to $WORK/brltty.out. Sourced after e2e_lib.sh.
#
# start_private_brltty: starts both and waits for brltty's own text on the
#   display and for its BrlAPI socket; exports BRLAPI_HOST and sets
#   BRLTTY_PID.

pick_brlapi_socket() {
    local api=$((40 + RANDOM % 200))
    while [ -e "/var/lib/BrlAPI/$api" ]; do
        api=$((40 + RANDOM % 200))
    done
    export BRLAPI_HOST=":$api"
}

start_private_brltty() {
    need python3 brltty
    pick_brlapi_socket
    local api=${BRLAPI_HOST#:} n=0
    python3 "$(dirname "${BASH_SOURCE[0]}")/braille_display.py" "$WORK/display.sock" "$WORK/display.log" &
    STARTED_PIDS+=("$!")
    while [ ! -S "$WORK/display.sock" ]; do
        [ $n -lt 100 ] || fail "the stand-in display made no socket"
        sleep 0.05
        n=$((n + 1))
    done
    # -Z: no private namespace, so brltty sees the display's socket in $WORK.
    brltty -n -e -Z -l debug,server -b vr -d "client:$WORK/display.sock" -x no -s no -A "auth=none,host=:$api" \
        -f /dev/null -F /dev/null -W "$WORK" -U "$WORK" -P "$WORK/brltty.pid" >"$WORK/brltty.out" 2>&1 &
    BRLTTY_PID=$!
    STARTED_PIDS+=("$BRLTTY_PID")
    wait_for "$WORK/display.log" '^[0-9.]+	Visual "no screen' 10 "brltty's own text on the display"
    n=0
    while [ ! -S "/var/lib/BrlAPI/$api" ]; do
        [ $n -lt 100 ] || fail "brltty made no BrlAPI socket"
        sleep 0.05
        n=$((n + 1))
    done
}
