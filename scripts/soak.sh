#!/usr/bin/env bash
# A day on the air in a few minutes: the built panel run the way a busy
# operator and a bad station would, checked after every step.
#
#   bash scripts/soak.sh [--seed N] [--minutes M] [--build DIR] [--idle-percent P] [--keep]
#
# It starts its own Xvfb, a PulseAudio server with a null sink, a private
# speech-dispatcher (the "capture" module: no synthesis), one simulated KX3
# that lives through the whole run (radiosim --fault-file), and the panel in
# one working folder, restarted there after every Q and every kill. Then, for
# M minutes (default 10), drawn from the seed:
#   - keys at an operator's pace (0.4-2.5 s apart) and in hurried bursts (60-200 ms
#     apart), from the whole key table: digits, E/F entries, point, Enter,
#     Page Up/Down, plus/minus, the arrows, band and channel keys, menus,
#     Space, T, K, F1-F12, X; Q followed by a restart in the same folder;
#   - radio faults from the fault file, in spells of 2-15 s: silent, slow,
#     split, garbage, noise, cut-off answers, alone or together; unplug and
#     replug (SIGALRM); band changes take the radio's 500 ms;
#   - a CAT client, hamlib's rigctl as a KX3 at its own waits, through the
#     panel's --cat-link reading, setting and reading back the frequency
#     every 1-4 s, the whole time;
#   - the panel speaking through speech-dispatcher in every other life, and
#     the recordings through PulseAudio in the others;
#   - a SIGKILL at a random moment now and then, and sometimes just after Q,
#     while the band memory (savmem.dat) is being written; then a restart.
# After every step, and at the end, it checks (and stops at the first breach
# with the seed and the last 200 events):
#   - the panel is alive and, once quiet, answers F within 1 s (any prompt:
#     the frequency, "nc" while the radio is unplugged, "ton" during a tune);
#   - every command that reached the radio is printable and ended by ";"
#     (radiosim's log, which notes bytes left without their ";");
#   - the radio keyed no more carriers than the panel announced ("tx" "on",
#     "tune" "on"; radiosim's transmit journal against the speech log), and
#     after Q with the radio plugged in no carrier is left on;
#   - every CAT session gets all its answers, except one that overlapped a
#     fault spell (and 3 s after it), an unplugging (and 4 s after the radio
#     is back) or a panel's end or start (until 1 s after "connected"); and
#     reads back the frequency it set, unless such a time or an operator's
#     key that may change the frequency came between;
#   - after a kill, savmem.dat is the file as it was or a whole new one, and
#     the restarted panel reads it;
#   - after a warm-up, the panel's RSS, open descriptors and threads stay
#     under their warm-up peak plus a margin (see "Allowed growth" below);
#   - its processor time per 50 ms poll stays within three times the idle
#     figure (measured at the start, or --idle-percent from bench.sh) plus
#     the work done in the same interval (keys, prompts, CAT sessions).
# Everything is kept in the run's folder when a check fails (or with --keep):
# events.log (every event), resources.tsv (the samples), the logs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
seed=$(date +%s)
minutes=10
idle_percent=
keep=0
while [ $# -gt 0 ]; do
    case $1 in
        --seed) seed=$2; shift ;;
        --minutes) minutes=$2; shift ;;
        --build) build=$2; shift ;;
        --idle-percent) idle_percent=$2; shift ;;
        --keep) keep=1 ;;
        *) echo "usage: soak.sh [--seed N] [--minutes M] [--build DIR] [--idle-percent P] [--keep]" >&2; exit 2 ;;
    esac
    shift
done
build=$(cd "$build" && pwd)
VORLIN=$build/vorlin
RADIOSIM=$build/tools/radiosim/radiosim
for f in "$VORLIN" "$RADIOSIM" "$build/wave/delay.wav"; do
    [ -e "$f" ] || { echo "soak: missing $f (build first: see README)" >&2; exit 1; }
done
for tool in Xvfb xdotool python3 rigctl pulseaudio speech-dispatcher; do
    command -v "$tool" >/dev/null || { echo "soak: $tool is not installed (scripts/setup.sh)" >&2; exit 1; }
done

WORK=$(mktemp -d /tmp/vorlin-soak.XXXXXX)
STARTED_PIDS=()
cleanup() {
    local rc=$? i
    for ((i = ${#STARTED_PIDS[@]} - 1; i >= 0; i--)); do
        kill "${STARTED_PIDS[i]}" 2>/dev/null || true
        wait "${STARTED_PIDS[i]}" 2>/dev/null || true
    done
    if [ $rc -eq 0 ] && [ $keep -eq 0 ]; then
        rm -rf "$WORK"
    else
        echo "soak: its folder is kept: $WORK" >&2
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ---- the X server, the sound server, the speech service
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$WORK/display.txt" >"$WORK/xvfb.log" 2>&1 &
STARTED_PIDS+=("$!")
n=0
until grep -q '[0-9]' "$WORK/display.txt" 2>/dev/null; do
    [ $n -lt 200 ] || { echo "soak: Xvfb gave no display" >&2; exit 1; }
    sleep 0.05
    n=$((n + 1))
done
export DISPLAY=":$(tr -dc '0-9' <"$WORK/display.txt")"

# shellcheck source=../tests/e2e/private_pulse.sh
source "$root/tests/e2e/private_pulse.sh"
start_private_pulse "$WORK/pulse" soak || exit 1
STARTED_PIDS+=("$PULSE_PID")

# shellcheck source=../tests/e2e/private_speechd.sh
source "$root/tests/e2e/private_speechd.sh"
start_private_speechd "$WORK/speechd" capture || exit 1

# ---- the radio and the working folder
P=$WORK/panel
mkdir -p "$P"
ln -s "$build/wave" "$P/wave"
printf 'com=1\r\nspeed=38400\r\npower=5\r\nswr=0\r\nsmcorr=1\r\nrptof=-1000\r\ncatcom=0\r\ndebug=0\r\n' >"$P/vor-lin.cfg"
: >"$WORK/faults.txt"
"$RADIOSIM" --model KX3 --dir "$P" --com 1 --log "$WORK/sim.log" --log-times \
    --fault-file "$WORK/faults.txt" --unplug-ms 3000 >"$WORK/sim.out" 2>&1 &
SIM_PID=$!
STARTED_PIDS+=("$SIM_PID")
n=0
until [ -L "$P/dosdevices/com1" ]; do
    [ $n -lt 200 ] || { echo "soak: radiosim did not start: $(cat "$WORK/sim.out")" >&2; exit 1; }
    sleep 0.05
    n=$((n + 1))
done

echo "soak: seed $seed, $minutes minutes, folder $WORK"
# The driver ends the panels it starts itself; its own id goes on the list
# so that an interrupted run ends it too.
python3 "$root/scripts/soak_driver.py" --seed "$seed" --minutes "$minutes" --work "$WORK" --panel "$P" \
    --vorlin "$VORLIN" --sim-pid "$SIM_PID" --pulse "unix:$WORK/pulse/native" \
    --speechd "$SPEECHD_ADDRESS" ${idle_percent:+--idle-percent "$idle_percent"} &
DRIVER=$!
STARTED_PIDS+=("$DRIVER")
rc=0
wait "$DRIVER" || rc=$?
exit $rc
