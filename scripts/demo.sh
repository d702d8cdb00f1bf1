#!/usr/bin/env bash
# The panel against a simulated radio, on a fresh Debian 12 machine, as root:
#
#   bash scripts/demo.sh
#
# Installs what is needed (scripts/setup.sh), builds into build/, records the
# voice into build/wave, and runs vorlin in the folder run/demo with the
# simulated radio (tools/radiosim) on COM1.
#
# With a display ($DISPLAY set) the panel opens its window: work it with the
# keys (README.md lists them), Q ends it. Without a display it runs the panel
# on a virtual screen (Xvfb), presses a short tour of keys, prints what was
# spoken and what went over the CAT port, saves run/demo/screenshot.png and
# ends.
#
# DEMO_MODEL=K3, KX2 or KX3 (default KX3) chooses the simulated radio.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
model=${DEMO_MODEL:-KX3}

# The Windows cross-build packages are not needed here.
VORLIN_WINDOWS=${VORLIN_WINDOWS:-0} bash scripts/setup.sh

echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target vorlin kestrava radiosim
echo "== voice"
if cmake --build build --target help | grep '^\.\.\. voice$' >/dev/null; then
    cmake --build build --target voice
else
    bash prompts/make_voice.sh build/wave
fi

demo=$root/run/demo
mkdir -p "$demo"
cd "$demo"
if [ ! -f vor-lin.cfg ]; then
    if [ -f "$root/config/vor-lin.cfg" ]; then
        # The sample configuration with the radio on COM1.
        { printf 'com=1\r\n'; tail -n +2 "$root/config/vor-lin.cfg"; } >vor-lin.cfg
    else
        printf 'com=1\r\nspeed=38400\r\npower=5\r\nswr=0\r\nsmcorr=1\r\nrptof=-1000\r\ncatcom=0\r\ndebug=1\r\n' >vor-lin.cfg
    fi
fi
ln -sfn "$root/build/wave" wave
rm -f sim.log speech.log screenshot.png

pids=()
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$root/build/tools/radiosim/radiosim" --model "$model" --com 1 --log sim.log >sim.out 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -L dosdevices/com1 ] && break
    sleep 0.05
done
[ -L dosdevices/com1 ] || { cat sim.out >&2; echo "demo: the simulated radio did not start" >&2; exit 1; }
cat sim.out

show_logs() {
    echo
    echo "== spoken (speech.log: milliseconds, prompt)"
    cat speech.log 2>/dev/null || true
    echo
    echo "== commands the radio received (sim.log; the polls FA; and BG; left out)"
    grep -v -x -e '#.*' -e 'FA;' -e 'BG;' sim.log 2>/dev/null | tr '\n' ' ' | fold -s -w 100 || true
    echo
    echo "   and $(grep -c -x -e 'FA;' -e 'BG;' sim.log 2>/dev/null || true) polls"
}

if [ -n "${DISPLAY:-}" ]; then
    echo "== vorlin: the panel's window is open; press H for help, Q to end"
    rc=0
    "$root/build/vorlin" --speech-log speech.log || rc=$?
    show_logs
    echo "== vorlin ended with code $rc"
    exit $rc
fi

# No display: a virtual screen, a tour of keys, a screenshot.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-none}
rm -f display.txt
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>display.txt >xvfb.log 2>&1 &
pids+=($!)
for _ in $(seq 200); do
    grep -q '[0-9]' display.txt 2>/dev/null && break
    sleep 0.05
done
grep -q '[0-9]' display.txt || { echo "demo: Xvfb did not start" >&2; cat xvfb.log >&2; exit 1; }
export DISPLAY=":$(tr -dc '0-9' <display.txt)"
echo "== vorlin on the virtual screen $DISPLAY (no display here)"

"$root/build/vorlin" --speech-log speech.log >vorlin.out 2>&1 &
vorlin=$!
pids+=("$vorlin")

# Waits until the panel has said nothing new for a second (at most 20 s).
quiet() {
    local last=-1 now same=0
    for _ in $(seq 200); do
        now=$(wc -l <speech.log 2>/dev/null || echo 0)
        if [ "$now" = "$last" ]; then
            same=$((same + 1))
            [ $same -ge 10 ] && return 0
        else
            same=0
            last=$now
        fi
        sleep 0.1
    done
}

for _ in $(seq 400); do
    grep -q $'\tconnected$' speech.log 2>/dev/null && break
    kill -0 "$vorlin" 2>/dev/null || break
    sleep 0.05
done
if ! grep -q $'\tconnected$' speech.log 2>/dev/null; then
    echo "demo: the panel did not connect to the simulated radio" >&2
    cat vorlin.out >&2
    show_logs
    exit 1
fi
quiet
window=$(timeout 10 xdotool search --sync --name 'Orevo' | head -n 1) || true
[ -n "$window" ] && { timeout 5 xdotool windowfocus --sync "$window" || true; }

tour() {
    local what=$1
    shift
    echo "-- $what: $*"
    xdotool key --delay 60 "$@"
    quiet
}
tour "speak the frequency" f
tour "preamplifier on" F1
tour "10 kHz up" Prior
tour "next mode" m
tour "filter width" w
tour "S-meter" s
tour "type 14.074 MHz on the keypad" Num_Lock e KP_End KP_Left KP_Delete KP_Insert KP_Home KP_Left Return
tour "speak the frequency" f
tour "power" p
tour "transmit on and off" space space

if command -v import >/dev/null 2>&1; then
    import -display "$DISPLAY" -window "${window:-root}" screenshot.png 2>/dev/null || true
fi
if [ ! -s screenshot.png ] && command -v xwd >/dev/null 2>&1 && command -v convert >/dev/null 2>&1; then
    xwd -root -display "$DISPLAY" | convert xwd:- screenshot.png || true
fi

tour "quit" q
for _ in $(seq 200); do
    kill -0 "$vorlin" 2>/dev/null || break
    sleep 0.05
done
rc=0
if kill -0 "$vorlin" 2>/dev/null; then
    echo "demo: the panel did not end after Q" >&2
    rc=1
else
    wait "$vorlin" || rc=$?
fi
show_logs
if [ -s screenshot.png ]; then
    echo "== screenshot: $demo/screenshot.png"
fi
echo "== vorlin ended with code $rc"
exit $rc
