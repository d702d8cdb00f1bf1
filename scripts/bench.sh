#!/usr/bin/env bash
# The panel's idle cost and responsiveness, measured on this machine in one
# run, beside hamlib's rigctld doing the same polling. Not a test: it prints
# figures and judges nothing (CI runs it with --quick only to keep it working).
#
#   bash scripts/bench.sh [--quick] [--seconds N] [--presses N] [--sessions N] [--build DIR]
#
# It starts its own Xvfb, a PulseAudio server with a null sink (when
# pulseaudio is installed) and simulated KX3s, and prints a table:
#   - processor time (% of one core) and memory over N seconds (default 60)
#     of: vorlin without a sound server; vorlin with PulseAudio and the
#     pulseaudio process; rigctld -m 2045 with cache off and a client asking
#     for the frequency 20 times a second (the panel's poll rate);
#   - the floor: tools/radiosim/poll_floor, a bare C++ loop doing the same
#     50 ms poll on its own simulated radio's pty (sleep to the next tick,
#     write "FA;", read the answer), measured in the same N seconds, and the
#     panel's idle cost as a multiple of it: how close the panel is to the
#     least a 50 ms poll can cost on this machine;
#   - system calls per 50 ms poll tick (strace -f -c);
#   - key press to the first CAT byte at the radio (Right and Left, which send
#     a frequency step before anything is said; F1 speaks before it sends);
#   - the first prompt after a silence (to its first sample at the device)
#     and the gap between two prompts of one phrase;
#   - start to "connected";
#   - a CAT session through the panel's --cat-link against one straight on a
#     simulated radio of its own, side by side (each through-the-panel
#     session followed by a straight one, or the other way round): the
#     median of N sessions of hamlib's `rigctl -m 2045 ... f` each way, with
#     the panel quiet and while it reads out without a pause (F and O in
#     turn, the recordings on the PulseAudio), and the ratio; and the idle
#     cost of that panel with the port made and nobody on it.
# Needs the build (vorlin, radiosim, the voice in DIR/wave): see README.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
seconds=60
presses=50
prompts=10
sessions=20
quick=0
while [ $# -gt 0 ]; do
    case $1 in
        --quick) quick=1; seconds=5; presses=10; prompts=3; sessions=5 ;;
        --seconds) seconds=$2; shift ;;
        --presses) presses=$2; shift ;;
        --sessions) sessions=$2; shift ;;
        --build) build=$2; shift ;;
        *) echo "usage: bench.sh [--quick] [--seconds N] [--presses N] [--sessions N] [--build DIR]" >&2; exit 2 ;;
    esac
    shift
done
strace_seconds=$((quick == 1 ? 3 : 10))
build=$(cd "$build" && pwd)

VORLIN=$build/vorlin
RADIOSIM=$build/tools/radiosim/radiosim
FLOOR=$build/tools/radiosim/poll_floor
for f in "$VORLIN" "$RADIOSIM" "$FLOOR" "$build/wave/preamp.wav"; do
    [ -e "$f" ] || { echo "bench: missing $f (build first: see README)" >&2; exit 1; }
done
for tool in Xvfb xdotool python3 rigctl rigctld strace; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is not installed (scripts/setup.sh)" >&2; exit 1; }
done

WORK=$(mktemp -d /tmp/vorlin-bench.XXXXXX)
PIDS=()
cleanup() {
    local rc=$? i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        kill "${PIDS[i]}" 2>/dev/null || true
        wait "${PIDS[i]}" 2>/dev/null || true
    done
    if [ $rc -eq 0 ] && [ -z "${BENCH_KEEP:-}" ]; then
        rm -rf "$WORK"
    else
        echo "bench: its folder is kept: $WORK" >&2
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
started() { PIDS+=("$1"); }

wait_file() {  # FILE PATTERN SECONDS
    local n=0
    until grep -qE -- "$2" "$1" 2>/dev/null; do
        [ $n -lt $(($3 * 20)) ] || { echo "bench: no /$2/ in $1 within $3 s" >&2; exit 1; }
        sleep 0.05
        n=$((n + 1))
    done
}

# ---- the X server and the sound server
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$WORK/display.txt" >"$WORK/xvfb.log" 2>&1 &
started $!
wait_file "$WORK/display.txt" '[0-9]' 10
export DISPLAY=":$(tr -dc '0-9' <"$WORK/display.txt")"

PULSE_PID=
if command -v pulseaudio >/dev/null; then
    # shellcheck source=../tests/e2e/private_pulse.sh
    source "$root/tests/e2e/private_pulse.sh"
    if start_private_pulse "$WORK/pulse" bench; then
        started "$PULSE_PID"
    fi
fi

# ---- the simulated radios; a panel on each working folder
make_folder() {  # DIR
    mkdir -p "$1"
    ln -s "$build/wave" "$1/wave"
    printf 'com=1\r\nspeed=38400\r\npower=5\r\nswr=0\r\nsmcorr=1\r\nrptof=-1000\r\ncatcom=0\r\ndebug=0\r\n' \
        >"$1/vor-lin.cfg"
}
start_sim() {  # DIR
    "$RADIOSIM" --model KX3 --dir "$1" --com 1 --log "$1/sim.log" --log-times >"$1/sim.out" 2>&1 &
    started $!
    local n=0
    until [ -L "$1/dosdevices/com1" ] || [ $n -ge 100 ]; do sleep 0.05; n=$((n + 1)); done
}
start_vorlin() {  # DIR ENV... [-- OPTION...]
    local dir=$1 env=() options=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        env+=("$1")
        shift
    done
    [ $# -eq 0 ] || { shift; options=("$@"); }
    (cd "$dir" && exec env "${env[@]}" VORLIN_PROMPT_TIMES="$dir/prompt-times.tsv" "$VORLIN" --speech-log "$dir/speech.log" "${options[@]}") \
        >"$dir/vorlin.out" 2>&1 &
    started $!
    LAST_PID=$!
    wait_file "$dir/speech.log" $'\tconnected$' 30
}

A=$WORK/silent B=$WORK/pulse-panel C=$WORK/cat-panel D=$WORK/direct R=$WORK/rigctld F=$WORK/floor
make_folder "$A"
make_folder "$B"
make_folder "$C"
mkdir -p "$R" "$F" "$D"
start_sim "$A"
start_sim "$R"
start_sim "$F"

# python helpers: processor time, the rigctld client, key presses
cat >"$WORK/bench.py" <<'EOF'
import ctypes, os, random, re, socket, statistics, subprocess, sys, threading, time

def cpu(pid):
    # The process's own CPU clock (all its threads, also those gone), in
    # nanoseconds as poll_floor's getrusage: /proc/PID/stat counts 10 ms
    # ticks, a tenth of the panel's idle minute.
    try:
        return time.clock_gettime(((~pid) << 3) | 2)
    except OSError:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0

def measure(seconds, pids):
    before = {p: cpu(p) for p in pids}
    t0 = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - t0
    for p in pids:
        print(p, 100 * (cpu(p) - before[p]) / wall, rss_mb(p))

def client(port, seconds):
    # Asks rigctld for the frequency every 50 ms, as the panel polls.
    s = socket.create_connection(("127.0.0.1", port))
    f = s.makefile("rwb", buffering=0)
    end = time.monotonic() + seconds
    tick = time.monotonic()
    while time.monotonic() < end:
        s.sendall(b"f\n")
        f.readline()
        tick += 0.05
        time.sleep(max(0.0, tick - time.monotonic()))

def sim_lines(log, start):
    with open(log) as f:
        f.seek(start)
        return f.read(), f.tell()

def xtest():
    """libX11 and libXtst, typed for the calls made here, and the display."""
    x = ctypes.CDLL("libX11.so.6")
    xt = ctypes.CDLL("libXtst.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XStringToKeysym.restype = ctypes.c_ulong
    x.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XFlush.argtypes = [ctypes.c_void_p]
    xt.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    return x, xt, x.XOpenDisplay(None)

def keys(log, presses, spacing):
    # Right and Left by XTest, each a 100 Hz step sent to the radio before
    # anything is said; the X server has handed the key on once XSync returns.
    x, xt, d = xtest()
    codes = [x.XKeysymToKeycode(d, x.XStringToKeysym(k)) for k in (b"Right", b"Left")]
    pos = os.path.getsize(log)
    total, beyond = [], []
    for i in range(presses):
        code = codes[i % 2]
        t0 = time.clock_gettime(time.CLOCK_MONOTONIC)
        xt.XTestFakeKeyEvent(d, code, 1, 0)
        x.XSync(d, 0)
        t1 = time.clock_gettime(time.CLOCK_MONOTONIC)
        xt.XTestFakeKeyEvent(d, code, 0, 0)
        x.XFlush(d)
        got = None
        deadline = time.monotonic() + 5
        while got is None and time.monotonic() < deadline:
            text, pos = sim_lines(log, pos)
            m = re.search(r"^([0-9.]+)\tFA[0-9]{11};$", text, re.M)
            if m:
                got = float(m.group(1))
            else:
                time.sleep(0.002)
        if got is None:
            sys.exit("bench: no frequency sent to the radio after an arrow key")
        total.append((got - t0) * 1000)
        beyond.append((got - t1) * 1000)
        time.sleep(spacing)
    def p99(v):
        return sorted(v)[min(len(v) - 1, int(round(0.99 * (len(v) - 1))))]
    print(f"{statistics.median(total):.2f} {p99(total):.2f} {statistics.median(beyond):.2f} {p99(beyond):.2f}")

class Talker:
    """Keeps a panel reading out: F and O in turn, the next key pressed as the
    read-out before it reaches its end ("mhz" of F, "is" of O's "tuner is"),
    so one key at most waits and the panel goes from phrase to phrase."""

    def __init__(self, speech_log):
        self.log = speech_log
        self.start_lines = 0  # ends() counts the read-outs from this line on
        self.start_lines = self.ends()[1]
        self.pressed = 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def ends(self):
        with open(self.log) as f:
            lines = f.read().splitlines()
        names = [ln.split("\t")[1] for ln in lines if "\t" in ln]
        return sum(1 for n in names[self.start_lines:] if n in ("mhz", "is")), len(names)

    def run(self):
        x, xt, d = xtest()
        codes = [x.XKeysymToKeycode(d, x.XStringToKeysym(k)) for k in (b"f", b"o")]
        while not self.stop.is_set():
            code = codes[self.pressed % 2]
            xt.XTestFakeKeyEvent(d, code, 1, 0)
            x.XSync(d, 0)
            time.sleep(0.03)
            xt.XTestFakeKeyEvent(d, code, 0, 0)
            x.XSync(d, 0)
            self.pressed += 1
            deadline = time.monotonic() + 15
            while self.ends()[0] < self.pressed and time.monotonic() < deadline and not self.stop.is_set():
                time.sleep(0.02)

    def end(self):
        self.stop.set()
        self.thread.join()
        return self.ends()[0]


def sessions(link, direct, n, speech_log):
    # N rigctl sessions ("f") each way, alternating which goes first, each
    # after a pause drawn from a fixed seed so that the sessions begin at
    # different points of a read-out. Prints the median times in seconds,
    # the failures each way and the read-outs finished meanwhile.
    rng = random.Random(31)
    talker = Talker(speech_log) if speech_log else None
    if talker:
        time.sleep(1.0)
    times = {"panel": [], "direct": []}
    failed = {"panel": 0, "direct": 0}
    for i in range(n):
        order = [("panel", link), ("direct", direct)]
        if i % 2:
            order.reverse()
        for which, path in order:
            time.sleep(rng.uniform(0.1, 0.8))
            t0 = time.monotonic()
            try:
                r = subprocess.run(["rigctl", "-m", "2045", "-r", path, "-s", "38400", "f"],
                                   capture_output=True, text=True, timeout=30)
                ok = r.returncode == 0 and r.stdout.strip().isdigit()
            except subprocess.TimeoutExpired:
                ok = False
            times[which].append(time.monotonic() - t0)
            failed[which] += 0 if ok else 1
    readouts = talker.end() if talker else 0
    print(f"{statistics.median(times['panel']):.3f} {statistics.median(times['direct']):.3f} "
          f"{failed['panel']} {failed['direct']} {readouts}")


if __name__ == "__main__":
    what = sys.argv[1]
    if what == "measure":
        measure(float(sys.argv[2]), [int(p) for p in sys.argv[3:]])
    elif what == "client":
        client(int(sys.argv[2]), float(sys.argv[3]))
    elif what == "keys":
        keys(sys.argv[2], int(sys.argv[3]), float(sys.argv[4]))
    elif what == "sessions":
        sessions(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5] if len(sys.argv) > 5 else None)
EOF
py() { python3 "$WORK/bench.py" "$@"; }

# ---- phase 1: vorlin without a sound server beside rigctld with its client
start_vorlin "$A" SDL_AUDIODRIVER=bench-none
VORLIN_A=$LAST_PID
port=$((20000 + RANDOM % 20000))
rigctld -m 2045 -r "$R/dosdevices/com1" -s 38400 -t "$port" -C cache_timeout=0 >"$R/rigctld.out" 2>&1 &
RIGCTLD=$!
started $RIGCTLD
n=0
until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || [ $n -ge 100 ]; do sleep 0.1; n=$((n + 1)); done
python3 "$WORK/bench.py" client "$port" $((seconds + 10)) &
CLIENT=$!
started $CLIENT
sleep 2
# The floor loop runs the same seconds; it reports its own processor time.
"$FLOOR" "$F/dosdevices/com1" "$seconds" >"$WORK/floor.txt" 2>&1 &
FLOOR_PID=$!
started $FLOOR_PID
py measure "$seconds" "$VORLIN_A" "$RIGCTLD" "$CLIENT" >"$WORK/idle1.txt"
wait "$FLOOR_PID" || { echo "bench: poll_floor failed: $(cat "$WORK/floor.txt")" >&2; exit 1; }

strace_per_tick() {  # PID
    local out=$WORK/strace.$1
    timeout -s INT "$strace_seconds" strace -f -c -o "$out" -p "$1" >/dev/null 2>&1 || true
    awk -v ticks=$((strace_seconds * 20)) '$NF == "total" { printf "%.1f", $4 / ticks }' "$out"
}
calls_a=$(strace_per_tick "$VORLIN_A")
kill "$CLIENT" 2>/dev/null || true

# key presses on the panel without sound (each prompt takes its length)
WINDOW=$(timeout 10 xdotool search --sync --pid "$VORLIN_A" --name 'Orevo' | head -n 1)
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || xdotool windowfocus "$WINDOW"
keys=$(py keys "$A/sim.log" "$presses" 0.2)
kill "$VORLIN_A" 2>/dev/null || true
wait "$VORLIN_A" 2>/dev/null || true
connected_a=$(awk -F'\t' '$2 == "connected" { print $1; exit }' "$A/speech.log")

# ---- phase 2: vorlin with PulseAudio
start_sim "$B"
if [ -n "$PULSE_PID" ]; then
    audio=(SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="unix:$WORK/pulse/native")
else
    audio=(SDL_AUDIODRIVER=bench-none)
fi
if [ -n "$PULSE_PID" ]; then
    start_vorlin "$B" "${audio[@]}"
    VORLIN_B=$LAST_PID
    sleep 3  # the start-up speech ends and the device is closed
    py measure "$seconds" "$VORLIN_B" "$PULSE_PID" >"$WORK/idle2.txt"
    calls_b=$(strace_per_tick "$VORLIN_B")
    WINDOW=$(timeout 10 xdotool search --sync --pid "$VORLIN_B" --name 'Orevo' | head -n 1)
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || xdotool windowfocus "$WINDOW"
    mark=$(wc -l <"$B/prompt-times.tsv")
    for ((i = 0; i < prompts; i++)); do
        # Past the quiet time, so that every press opens the device again.
        xdotool key F1
        sleep 4.5
    done
    tail -n +"$((mark + 1))" "$B/prompt-times.tsv" >"$WORK/prompts.tsv"
    connected_b=$(awk -F'\t' '$2 == "connected" { print $1; exit }' "$B/speech.log")
    kill "$VORLIN_B" 2>/dev/null || true
    wait "$VORLIN_B" 2>/dev/null || true
fi

# ---- phase 3: the panel that makes a CAT port (--cat-link), idle with nobody
# on it beside the floor loop again; then CAT sessions through that port and
# straight on a radio of their own (D's), side by side: quiet, then while
# the panel reads out. (One panel window at a time: keys go to the one.)
start_sim "$C"
start_sim "$D"
start_vorlin "$C" "${audio[@]}" -- --cat-link "$C/cat-link"
VORLIN_C=$LAST_PID
sleep 3
"$FLOOR" "$F/dosdevices/com1" "$seconds" >"$WORK/floor3.txt" 2>&1 &
FLOOR_PID=$!
started $FLOOR_PID
py measure "$seconds" "$VORLIN_C" >"$WORK/idle3.txt"
wait "$FLOOR_PID" || { echo "bench: poll_floor failed: $(cat "$WORK/floor3.txt")" >&2; exit 1; }
calls_c=$(strace_per_tick "$VORLIN_C")
WINDOW=$(timeout 10 xdotool search --sync --pid "$VORLIN_C" --name 'Orevo' | head -n 1)
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || xdotool windowfocus "$WINDOW"
cat_quiet=$(py sessions "$C/cat-link" "$D/dosdevices/com1" "$sessions")
cat_speaking=$(py sessions "$C/cat-link" "$D/dosdevices/com1" "$sessions" "$C/speech.log")

# ---- the table
# Every row must carry a figure: the only check made of a run (CI runs the
# quick mode to keep the benchmark working, never to judge its figures).
missing=0
row() {
    printf '%-58s %s\n' "$1" "$2"
    if ! [[ $2 =~ [0-9] ]] || [[ $2 == *n/a* ]] || [[ $2 == " "* ]]; then
        missing=$((missing + 1))
    fi
}
read -r _ cpu_a rss_a < <(sed -n 1p "$WORK/idle1.txt")
read -r _ cpu_r rss_r < <(sed -n 2p "$WORK/idle1.txt")
read -r _ cpu_c rss_c < <(sed -n 3p "$WORK/idle1.txt")
read -r floor_ticks floor_answered floor_cpu <"$WORK/floor.txt"
cpu_f=$(awk -v c="$floor_cpu" -v s="$seconds" 'BEGIN { printf "%.3f", 100 * c / s }')
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
echo
echo "Vorlin benchmark: $(nproc) cores, idle over ${seconds} s, KX3 simulator polled 20 times a second"
printf -- '-%.0s' {1..90}
echo
row "idle: vorlin, no sound server (% of a core, RSS)" "$(printf '%.2f %%  %.1f MB  (%s x rigctld)' "$cpu_a" "$rss_a" "$(ratio "$cpu_a" "$cpu_r")")"
row "floor: bare C++ 50 ms poll on a pty (tools/radiosim/poll_floor)" "$(printf '%s %%  (%s of %s polls answered)' "$cpu_f" "$floor_answered" "$floor_ticks")"
row "  vorlin's idle cost as a multiple of the floor" "$(ratio "$cpu_a" "$cpu_f") x"
if [ -n "$PULSE_PID" ]; then
    read -r _ cpu_b rss_b < <(sed -n 1p "$WORK/idle2.txt")
    read -r _ cpu_p rss_p < <(sed -n 2p "$WORK/idle2.txt")
    both=$(awk -v a="$cpu_b" -v b="$cpu_p" 'BEGIN { printf "%.2f", a + b }')
    row "idle: vorlin with PulseAudio" "$(printf '%.2f %%  %.1f MB  (%s x rigctld)' "$cpu_b" "$rss_b" "$(ratio "$cpu_b" "$cpu_r")")"
    row "idle: pulseaudio beside it" "$(printf '%.2f %%  %.1f MB' "$cpu_p" "$rss_p")"
    row "idle: vorlin + pulseaudio together" "$both % ($(ratio "$both" "$cpu_r") x rigctld)"
else
    row "idle: vorlin with PulseAudio" "n/a (pulseaudio not installed)"
fi
row "idle: rigctld -m 2045 -C cache_timeout=0" "$(printf '%.2f %%  %.1f MB' "$cpu_r" "$rss_r")"
row "idle: its client (python, f every 50 ms)" "$(printf '%.2f %%  %.1f MB' "$cpu_c" "$rss_c")"
row "system calls per 50 ms tick, vorlin (strace ${strace_seconds} s)" "${calls_a}${calls_b:+  (with PulseAudio: $calls_b)}  (with --cat-link: $calls_c)"
read -r k_med k_p99 kb_med kb_p99 <<<"$keys"
row "arrow key to first CAT byte, $presses presses: median / p99" "$k_med / $k_p99 ms"
row "  of which after the X server handed the key on" "$kb_med / $kb_p99 ms"
if [ -n "$PULSE_PID" ] && [ -s "$WORK/prompts.tsv" ]; then
    # name, opened, start latency us, program gap us, silence before it us,
    # went to a second device (the first did not start);
    # F1 says "preamp" and then "on" or "off": the gap is the one before the second word.
    restarts=$(awk -F'\t' '$2 == 1 && $6 == 1' "$WORK/prompts.tsv" | wc -l)
    row "first prompt after a silence, to its first sample: median / max" \
        "$(awk -F'\t' '$2 == 1 && $3 >= 0 { print $3 / 1000 }' "$WORK/prompts.tsv" | sort -n |
            awk -v r="$restarts" '{ v[NR] = $1 } END { if (NR) printf "%.1f / %.1f ms (%d prompts, %d on a second device)", v[int((NR + 1) / 2)], v[NR], NR, r; else print "n/a" }')"
    row "gap inside a phrase, program: median / max" \
        "$(awk -F'\t' '($1 == "on" || $1 == "off") && $4 >= 0 { print $4 / 1000 }' "$WORK/prompts.tsv" | sort -n |
            awk '{ v[NR] = $1 } END { if (NR) printf "%.3f / %.3f ms", v[int((NR + 1) / 2)], v[NR]; else print "n/a" }')"
    row "gap inside a phrase, silence played: median / max" \
        "$(awk -F'\t' '($1 == "on" || $1 == "off") && $5 >= 0 { print $5 / 1000 }' "$WORK/prompts.tsv" | sort -n |
            awk '{ v[NR] = $1 } END { if (NR) printf "%.3f / %.3f ms", v[int((NR + 1) / 2)], v[NR]; else print "n/a" }')"
else
    row "first prompt after a silence, to its first sample: median / max" "n/a (no PulseAudio)"
    row "gap inside a phrase, program: median / max" "n/a (no PulseAudio)"
    row "gap inside a phrase, silence played: median / max" "n/a (no PulseAudio)"
fi
# median through the panel, median straight, failures each way, read-outs
cat_row() {  # LABEL FIGURES
    local panel direct fp fd readouts
    read -r panel direct fp fd readouts <<<"$2"
    row "$1" "$(awk -v p="$panel" -v d="$direct" -v n="$sessions" -v fp="$fp" -v fd="$fd" -v r="$readouts" 'BEGIN {
        printf "%.3f / %.3f s  (%.2f x; %d/%d failed", p, d, p / d, fp, fd
        if (r > 0) printf "; %d read-outs", r
        printf ")" }')"
}
read -r _ cpu_cl rss_cl < <(sed -n 1p "$WORK/idle3.txt")
read -r floor_ticks3 floor_answered3 floor_cpu3 <"$WORK/floor3.txt"
cpu_f3=$(awk -v c="$floor_cpu3" -v s="$seconds" 'BEGIN { printf "%.3f", 100 * c / s }')
row "idle: vorlin with --cat-link${PULSE_PID:+ and PulseAudio}, nobody on it" "$(printf '%.2f %%  %.1f MB' "$cpu_cl" "$rss_cl")"
row "  floor in the same seconds" "$(printf '%s %%  (%s of %s polls answered)' "$cpu_f3" "$floor_answered3" "$floor_ticks3")"
row "  its idle cost as a multiple of the floor" "$(ratio "$cpu_cl" "$cpu_f3") x"
row "start to \"connected\" (speech log)" "${connected_a} ms${connected_b:+  (with PulseAudio: $connected_b ms)}"
echo "CAT session through the panel vs straight on the radio (rigctl f, median of $sessions each way):"
cat_row "  quiet panel: through it / straight" "$cat_quiet"
cat_row "  panel reading out${PULSE_PID:+ (recordings on PulseAudio)}" "$cat_speaking"
if [ $missing -gt 0 ]; then
    echo "bench: $missing rows without a figure" >&2
    exit 1
fi
