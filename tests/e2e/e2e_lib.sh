# Shared helpers of the end-to-end tests: sourced by each test_*.sh.
#
# A test runs the real programs in a folder of its own under /tmp: an X
# server (Xvfb) on a free display, the simulated radio on dosdevices/comN,
# and vorlin or kestrava; keys go in with xdotool, and the test reads what
# came out: the simulator's command log (sim.log), the speech log
# (speech.log), debug.dat, savmem.dat, vor-lin.cfg. Everything it started is
# ended by process id when the test ends, passes or fails; the folder is
# kept when it fails, and its logs are printed.
#
# Environment (set by CMake): VORLIN, KESTRAVA, RADIOSIM (the programs),
# VOICE_DIR (the built wave/ folder, for its delay.wav).

set -euo pipefail

E2E_NAME=$(basename "$0" .sh)
WORK=$(mktemp -d "/tmp/vorlin-e2e-${E2E_NAME}.XXXXXX")
STARTED_PIDS=()
VORLIN_PID=
SIM_PID=
XVFB_PID=
WINDOW=
E2E_DEADLINE=${E2E_DEADLINE:-55}

# No sound card is needed: an audio driver that does not exist makes the
# panel time its prompts by their length, silently, and starts no sound
# server that would outlive the test.
export SDL_AUDIODRIVER=e2e-none

e2e_cleanup() {
    local rc=$?
    trap - EXIT INT TERM
    local i n
    # Last started first, each gone before the next: the panel before the
    # radio and the X server it uses.
    for ((i = ${#STARTED_PIDS[@]} - 1; i >= 0; i--)); do
        kill "${STARTED_PIDS[i]}" 2>/dev/null || true
        n=0
        while kill -0 "${STARTED_PIDS[i]}" 2>/dev/null && [ $n -lt 40 ]; do
            sleep 0.05
            n=$((n + 1))
        done
        # A process that ignores TERM for two seconds gets KILL.
        kill -KILL "${STARTED_PIDS[i]}" 2>/dev/null || true
        wait "${STARTED_PIDS[i]}" 2>/dev/null || true
    done
    if [ -n "${WATCHDOG_PID:-}" ]; then
        kill "$WATCHDOG_PID" 2>/dev/null || true
        wait "$WATCHDOG_PID" 2>/dev/null || true
    fi
    if [ $rc -eq 0 ]; then
        rm -rf "$WORK"
        echo "PASS $E2E_NAME"
    else
        echo "FAIL $E2E_NAME (folder kept: $WORK)"
        local f
        for f in sim.log speech.log debug.dat vorlin.out sim.out kestrava.out vor-lin.cfg rigctl.out; do
            if [ -f "$WORK/$f" ]; then
                echo "---- $f"
                tail -n 80 "$WORK/$f" | cat -v
            fi
        done
    fi
    exit $rc
}
trap e2e_cleanup EXIT
trap 'echo "interrupted"; exit 130' INT TERM

# A test that runs past its deadline is ended by its own watchdog, so its
# cleanup still runs (a time-out from CTest would kill it outright).
(
    trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
    sleep "$E2E_DEADLINE" &
    sleeper=$!
    wait "$sleeper"
    echo "e2e: $E2E_NAME ran over ${E2E_DEADLINE}s" >&2
    kill -TERM $$ 2>/dev/null
) &
WATCHDOG_PID=$!

fail() {
    echo "e2e: $E2E_NAME: $*" >&2
    exit 1
}

need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (scripts/setup.sh installs it)"
    done
}

for program in "$VORLIN" "$KESTRAVA" "$RADIOSIM"; do
    [ -x "$program" ] || fail "missing program $program"
done

# wave/ with the one recording whose length matters: "delay", the panel's
# wait for the radio. Every other prompt is missing, so it takes no time and
# is still written to the speech log.
make_wave() {
    mkdir -p "$WORK/wave"
    if [ -n "${VOICE_DIR:-}" ] && [ -f "$VOICE_DIR/delay.wav" ]; then
        cp "$VOICE_DIR/delay.wav" "$WORK/wave/delay.wav"
    else
        need sox
        sox -q -n -r 22050 -c 1 -b 16 "$WORK/wave/delay.wav" trim 0 0.1
    fi
}

# write_config COM SPEED [RELAY] [DEBUG]: a vor-lin.cfg with every line in
# place (the panel reads lines by position).
write_config() {
    printf 'com=%s\r\nspeed=%s\r\npower=5\r\nswr=0\r\nsmcorr=1\r\nrptof=-1000\r\ncatcom=%s\r\ndebug=%s\r\n' \
        "$1" "$2" "${3:-0}" "${4:-1}" >"$WORK/vor-lin.cfg"
}

start_xvfb() {
    need Xvfb xdotool
    rm -f "$WORK/display.txt"
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$WORK/display.txt" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    STARTED_PIDS+=("$XVFB_PID")
    local n=0
    while ! grep -q '[0-9]' "$WORK/display.txt" 2>/dev/null; do
        kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
        [ $n -lt 200 ] || fail "Xvfb gave no display number within 10 s"
        sleep 0.05
        n=$((n + 1))
    done
    export DISPLAY=":$(tr -dc '0-9' <"$WORK/display.txt")"
}

# start_sim ARGS...: the simulated radio in $WORK, logging to sim.log; waits
# for the link of the COM port given with --com (default 1).
start_sim() {
    local com=1 args=("$@") i
    for ((i = 0; i < ${#args[@]}; i++)); do
        if [ "${args[i]}" = "--com" ]; then
            com=${args[i + 1]}
        fi
    done
    "$RADIOSIM" --dir "$WORK" --log "$WORK/sim.log" "$@" >"$WORK/sim.out" 2>&1 &
    SIM_PID=$!
    STARTED_PIDS+=("$SIM_PID")
    local n=0
    while [ ! -L "$WORK/dosdevices/com$com" ]; do
        kill -0 "$SIM_PID" 2>/dev/null || fail "radiosim did not start: $(cat "$WORK/sim.out")"
        [ $n -lt 100 ] || fail "radiosim made no dosdevices/com$com within 5 s"
        sleep 0.05
        n=$((n + 1))
    done
}

# start_vorlin [OPTION...]: the panel in $WORK, with these options too.
start_vorlin() {
    (cd "$WORK" && exec "$VORLIN" --speech-log "$WORK/speech.log" "$@") >"$WORK/vorlin.out" 2>&1 &
    VORLIN_PID=$!
    STARTED_PIDS+=("$VORLIN_PID")
}

# wait_for FILE EXTENDED-REGEX SECONDS WHAT
wait_for() {
    local file=$1 pattern=$2 seconds=$3 what=$4
    local n=0 limit=$((seconds * 20))
    while ! grep -qE -- "$pattern" "$file" 2>/dev/null; do
        [ $n -lt $limit ] || fail "no $what within ${seconds}s (looked for /$pattern/ in $(basename "$file"))"
        sleep 0.05
        n=$((n + 1))
    done
}

# Waits for the panel's "connected" and for its window, and gives the window
# the keyboard.
wait_connected() {
    wait_for "$WORK/speech.log" $'\tconnected$' 20 '"connected" in the speech log'
    WINDOW=$(timeout 10 xdotool search --sync --name 'Orevo' | head -n 1) || true
    [ -n "$WINDOW" ] || fail "no panel window on $DISPLAY"
    timeout 5 xdotool windowfocus --sync "$WINDOW" || timeout 5 xdotool windowfocus "$WINDOW" || true
}

# press KEY...: X key names (a, F1, space, Return, Prior, KP_End ...), one
# press and release each, 60 ms apart.
press() {
    xdotool key --delay 60 "$@"
}

# Waits for the panel to end; fails unless it ends within SECONDS with code 0.
wait_vorlin_exit() {
    local seconds=$1 expected=${2:-0} n=0
    while kill -0 "$VORLIN_PID" 2>/dev/null; do
        [ $n -lt $((seconds * 20)) ] || fail "vorlin still running ${seconds}s after it was asked to end"
        sleep 0.05
        n=$((n + 1))
    done
    local rc=0
    wait "$VORLIN_PID" || rc=$?
    [ $rc -eq "$expected" ] || fail "vorlin ended with code $rc, not $expected"
}

# quit_within SECONDS: presses Q and waits for the panel to end with status
# 0 within SECONDS; prints how long it took.
quit_within() {
    local start
    start=$(date +%s%N)
    press q
    wait_vorlin_exit "$1"
    echo "the panel ended $((($(date +%s%N) - start) / 1000000)) ms after Q"
}

# The prompt names spoken so far, one a line.
spoken() {
    cut -f2 "$WORK/speech.log" 2>/dev/null || true
}

sim_commands() {
    grep -v '^#' "$WORK/sim.log" 2>/dev/null || true
}

# Marks the current end of both logs; *_since_mark prints what came after.
mark() {
    SIM_MARK=$(wc -l <"$WORK/sim.log" 2>/dev/null || echo 0)
    SPEECH_MARK=$(wc -l <"$WORK/speech.log" 2>/dev/null || echo 0)
}
sim_since_mark() {
    tail -n +"$((SIM_MARK + 1))" "$WORK/sim.log" | grep -v '^#' || true
}
spoken_since_mark() {
    tail -n +"$((SPEECH_MARK + 1))" "$WORK/speech.log" | cut -f2 || true
}

# wait_spoken PROMPT SECONDS WHAT: waits until PROMPT has been spoken since
# the mark.
wait_spoken() {
    local prompt=$1 seconds=$2 what=$3
    local n=0 limit=$((seconds * 20))
    until spoken_since_mark | grep -qxF -- "$prompt"; do
        [ $n -lt $limit ] || fail "$what"
        sleep 0.05
        n=$((n + 1))
    done
}

# step LAST-PROMPT KEY...: presses the keys and waits until LAST-PROMPT has
# been spoken since the mark (mark is set first).
step() {
    local last=$1
    shift
    mark
    press "$@"
    wait_spoken "$last" 15 "keys $*: \"$last\" was not spoken"
    sleep 0.3
}

# in_order WHAT ITEM... <LINES: each ITEM must be a whole line, in this order
# (other lines may come between).
in_order() {
    local what=$1
    shift
    local wanted=("$@") i=0 line
    while IFS= read -r line; do
        if [ $i -lt ${#wanted[@]} ] && [ "$line" = "${wanted[i]}" ]; then
            i=$((i + 1))
        fi
    done
    if [ $i -lt ${#wanted[@]} ]; then
        fail "$what: expected, in order: ${wanted[*]}; missing from \"${wanted[i]}\" on"
    fi
}

# lacks WHAT ITEM <LINES: ITEM must not be among the lines.
lacks() {
    local what=$1 item=$2
    if grep -xF -- "$item" - >/dev/null; then
        fail "$what: \"$item\" should not be there"
    fi
}

# run_tracked OUTFILE SECONDS COMMAND...: runs the command in $WORK with its
# output in OUTFILE, ended by the cleanup if the test fails meanwhile; fails
# when it runs longer than SECONDS. Sets RUN_RC to its exit code.
run_tracked() {
    local out=$1 seconds=$2
    shift 2
    (cd "$WORK" && exec "$@") </dev/null >"$out" 2>&1 &
    local pid=$! n=0
    STARTED_PIDS+=("$pid")
    while kill -0 "$pid" 2>/dev/null; do
        [ $n -lt $((seconds * 20)) ] || fail "$1 still running after ${seconds}s"
        sleep 0.05
        n=$((n + 1))
    done
    RUN_RC=0
    wait "$pid" || RUN_RC=$?
}

# write_memory BAND RECORD: a savmem.dat whose current band is BAND (1 to 9)
# with RECORD as that band's record; the other bands hold 40 m defaults and
# the channels are empty.
write_memory() {
    local band=$1 record=$2 i
    {
        printf 'Vorlin v3.3   3.3b %s\r\n' "$band"
        for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
            if [ "$i" = "$band" ]; then
                printf '%s\r\n' "$record"
            else
                printf '01A00007100000B000071000000\r\n'
            fi
        done
        for i in 0 1 2 3 4 5 6 7 8 9; do
            printf '9\r\n'
        done
    } >"$WORK/savmem.dat"
}

# settle HZ11: waits until the panel's latest frequency poll reply (debug.dat)
# is "FA" and these eleven digits, as an operator waits for the display to
# show a new frequency before the next key. A poll reply already on its way
# when a frequency key is handled still carries the old frequency, and a key
# that resends the frequency within the next poll cycle would send that old
# one (see the notes of test_quit.sh).
settle() {
    local want="RX=FA$1;" n=0
    until [ "$(grep -a '^RX=FA' "$WORK/debug.dat" 2>/dev/null | tail -n 1 | tr -d '\r')" = "$want" ]; do
        [ $n -lt 200 ] || fail "the panel's polls never showed FA$1"
        sleep 0.05
        n=$((n + 1))
    done
}
