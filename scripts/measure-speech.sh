#!/usr/bin/env bash
# Measures, in one run, how soon the panel is heard and when it has finished
# speaking: the start-up phrases (from the program's start) and the F key's
# frequency read-out (from the key press), with the recordings and with
# speech-dispatcher (espeak-ng) at rates 0 and 50.
#
# Everything plays into a PulseAudio null sink whose monitor is recorded; a
# sound starts at the first sample above the threshold and ends at the last
# one before 150 ms of silence. Times are wall-clock seconds of the sample as
# the recorder takes it (PulseAudio's recording latency, 10 ms asked, is in
# the figures). A measurement, not a test: the figures vary with the machine.
#
#   bash scripts/measure-speech.sh [BUILD]     (default BUILD: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
for program in "$build/vorlin" "$build/tools/radiosim/radiosim"; do
    [ -x "$program" ] || { echo "measure-speech.sh: $program missing; build first" >&2; exit 1; }
done
[ -f "$build/wave/delay.wav" ] || cmake --build "$build" --target voice >/dev/null
for tool in Xvfb xdotool pulseaudio parec speech-dispatcher python3; do
    command -v "$tool" >/dev/null || { echo "measure-speech.sh: $tool missing (scripts/setup.sh)" >&2; exit 1; }
done

tmp=$(mktemp -d /tmp/vorlin-measure-speech.XXXXXX)
STARTED_PIDS=()
finish() {
    local i
    for ((i = ${#STARTED_PIDS[@]} - 1; i >= 0; i--)); do
        kill "${STARTED_PIDS[i]}" 2>/dev/null || true
        wait "${STARTED_PIDS[i]}" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap finish EXIT
source tests/e2e/private_speechd.sh

wait_until() {
    local seconds=$1 n=0
    shift
    until "$@"; do
        [ $n -lt $((seconds * 20)) ] || return 1
        sleep 0.05
        n=$((n + 1))
    done
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
STARTED_PIDS+=($!)
wait_until 10 test -s "$tmp/display"
export DISPLAY=:$(head -1 "$tmp/display")
export XDG_RUNTIME_DIR=$tmp/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --load="module-native-protocol-unix auth-anonymous=1" --load="module-null-sink sink_name=null" \
    --load="module-always-sink" >"$tmp/pulseaudio.log" 2>&1 &
STARTED_PIDS+=($!)
wait_until 10 test -S "$XDG_RUNTIME_DIR/pulse/native"
pactl set-default-sink null

# The recorder: one line "start T" or "end T" per sound.
cat >"$tmp/recorder.py" <<'PY'
import subprocess, sys, time, array
rate, threshold, quiet = 22050, 300, int(22050 * 0.150)
out = open(sys.argv[1], "w", buffering=1)
rec = subprocess.Popen(["parec", "-d", "null.monitor", "--format=s16le", "--rate=%d" % rate, "--channels=1",
                        "--latency-msec=10", "--raw"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
first, count, loud, last_loud = None, 0, False, 0
while True:
    data = rec.stdout.read(441 * 2)
    if not data:
        break
    now = time.time()
    if first is None:
        first = now - len(data) / 2 / rate
    samples = array.array("h", data)
    for i, v in enumerate(samples):
        n = count + i
        if abs(v) > threshold:
            if not loud:
                out.write("start %.4f\n" % (first + n / rate))
                loud = True
            last_loud = n
        elif loud and n - last_loud > quiet:
            out.write("end %.4f\n" % (first + last_loud / rate))
            loud = False
    count += len(samples)
PY
python3 "$tmp/recorder.py" "$tmp/sounds.txt" &
STARTED_PIDS+=($!)
sleep 1

# first_start_after T, last_end_before T: from the recorder's lines.
first_start_after() { awk -v t="$1" '$1 == "start" && $2 >= t { print $2; exit }' "$tmp/sounds.txt"; }
last_end_before() { awk -v t="$1" '$1 == "end" && $2 <= t { e = $2 } END { print e }' "$tmp/sounds.txt"; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "") print "-"; else printf "%d", (b - a) * 1000 }'; }
# Waits until nothing has sounded for 1.5 s.
wait_quiet() {
    local n=0
    while true; do
        local last
        last=$(tail -n 1 "$tmp/sounds.txt" 2>/dev/null || true)
        if [[ $last == end* ]] && awk -v t="${last#end }" -v now="$(date +%s.%N)" 'BEGIN { exit !(now - t > 1.5) }'; then
            return 0
        fi
        [ $n -lt 600 ] || return 1
        sleep 0.05
        n=$((n + 1))
    done
}

printf '%-26s %14s %14s %14s %14s\n' "output" "start: first" "start: end" "F: first" "F: end"
measure() {
    local label=$1
    shift
    local run=$tmp/run-$label
    mkdir -p "$run"
    ln -s "$build/wave" "$run/wave"
    printf 'com=1\r\nspeed=38400\r\npower=5\r\nswr=0\r\nsmcorr=1\r\nrptof=-1000\r\ncatcom=0\r\ndebug=0\r\n' >"$run/vor-lin.cfg"
    "$build/tools/radiosim/radiosim" --model K3 --com 1 --dir "$run" --log "$run/sim.log" >"$run/sim.out" 2>&1 &
    local sim=$!
    STARTED_PIDS+=("$sim")
    wait_until 5 test -L "$run/dosdevices/com1"
    local t0 t1
    t0=$(date +%s.%N)
    (cd "$run" && exec "$build/vorlin" --speech-log "$run/speech.log" "$@") >"$run/vorlin.out" 2>&1 &
    local panel=$!
    STARTED_PIDS+=("$panel")
    wait_until 20 grep -qs $'\tconnected$' "$run/speech.log"
    wait_quiet
    local window
    window=$(xdotool search --sync --name 'Orevo' | head -n 1)
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    t1=$(date +%s.%N)
    xdotool key f
    sleep 0.3
    wait_quiet
    local t2
    t2=$(date +%s.%N)
    printf '%-26s %11s ms %11s ms %11s ms %11s ms\n' "$label" \
        "$(ms "$t0" "$(first_start_after "$t0")")" "$(ms "$t0" "$(last_end_before "$t1")")" \
        "$(ms "$t1" "$(first_start_after "$t1")")" "$(ms "$t1" "$(last_end_before "$t2")")"
    if grep -q recordings "$run/vorlin.out"; then
        echo "   (fell back: $(cat "$run/vorlin.out"))"
    fi
    xdotool key q
    wait_until 10 bash -c "! kill -0 $panel 2>/dev/null" || kill "$panel"
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
}

measure recordings
SPEECHD_AUDIO=pulse start_private_speechd "$tmp/speechd" espeak-ng
measure speech-dispatcher-rate-0 --speech speech-dispatcher --speech-rate 0
measure speech-dispatcher-rate-50 --speech speech-dispatcher --speech-rate 50
