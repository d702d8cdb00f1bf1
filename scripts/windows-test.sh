#!/usr/bin/env bash
# Builds the Windows release (scripts/release-windows.sh) and tries the
# programs under Wine, end to end, as a Windows user gets them: from the
# unzipped vorlin-<version>-windows-x64.zip.
#  0. the zip holds one folder with the programs, the voice, vor-lin.cfg and
#     README-Windows.txt;
#  1. the backend check (files, date, sound and speech log, window messages,
#     and COM12, opened as \\.\COM12, on a pseudo-terminal that echoes and
#     is unplugged and plugged in again; COM13 on one that stalls; the watch
#     for bytes on COM12 and COM14, another echoing one, run a second time
#     with the pseudo-terminals' modem lines faked so that Wine waits for
#     serial events on them);
#  2. vorlin.exe against the simulated radio on COM3: start-up commands
#     reach the radio, keys typed into the window reach it, the radio
#     unplugged and plugged in again is found again, Q ends the program
#     with exit code 0 and savmem.dat written; a second start, with a
#     pass-through port on COM4, answers rigctl sessions through it (also
#     while keys speak) and, ended by the end of the session (log-off),
#     saves the band memory first;
#  3. kestrava.exe finds the radio on COM3 at 38400 baud and rewrites the
#     configuration file;
#  4. the installer vorlin-<version>-windows-x64-setup.exe, silently: the
#     programs in Program Files, the Start-menu entries, the entry in Apps
#     and Features; the panel started as its Start-menu entry starts it, in
#     Documents\Vorlin, with the installed voice; kestrava.exe there; the
#     silent uninstall, which keeps the working folder.
# Everything runs in a fresh Wine prefix in a temporary folder, under Xvfb,
# with a PulseAudio null sink so that PlaySound plays as on Windows. Exits 0
# when every check passed. VORLIN_KEEP=1 keeps the temporary folder;
# VORLIN_WIN_BUILD and VORLIN_BUILD name other build folders than build-win
# and build (for the Windows programs and the radio simulator).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
began=$SECONDS

for tool in wine wineserver Xvfb xdotool python3 script unzip; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "windows-test.sh: $tool is not installed (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

echo "-- building the Windows programs"
win_build=${VORLIN_WIN_BUILD:-build-win}
linux_build=${VORLIN_BUILD:-build}
VORLIN_WIN_BUILD=$win_build bash scripts/release-windows.sh | tail -n 1
exe=$root/$win_build

echo "-- the radio simulator and the voice"
sim=$root/$linux_build/tools/radiosim/radiosim
if [ ! -x "$sim" ]; then
  [ -f "$linux_build/CMakeCache.txt" ] || cmake -S . -B "$linux_build" >/dev/null
  cmake --build "$linux_build" -j2 --target radiosim >/dev/null
fi
bash prompts/make_voice.sh "$exe/wave" >/dev/null

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorlin-wine.XXXXXX")
pids=()
cleanup() {
  local status=$?
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
  done
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true
  fi
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [ "${VORLIN_KEEP:-0}" = "1" ] || [ $status -ne 0 ]; then
    echo "windows-test.sh: files kept in $tmp"
  else
    rm -rf "$tmp"
  fi
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

failed=0
pass() { echo "ok   $*"; }
fail() {
  echo "FAIL $*"
  failed=$((failed + 1))
}

# ---------------------------------------------------------------- 0. the zip
version=$(sed -n 's/^#define VORLIN_VERSION "\(.*\)"$/\1/p' src/core/version.h)
echo "-- 0. release/vorlin-$version-windows-x64.zip"
unzip -q "$root/release/vorlin-$version-windows-x64.zip" -d "$tmp/unzipped"
app=$tmp/unzipped/vorlin-$version
missing=
for file in vorlin.exe kestrava.exe vor-lin.cfg README-Windows.txt LICENSE.txt wave/delay.wav wave/cing.wav \
  voices/de/cing.wav voices/es/cing.wav; do
  [ -f "$app/$file" ] || missing="$missing $file"
done
if [ "$(ls "$tmp/unzipped")" = "vorlin-$version" ] && [ -z "$missing" ]; then
  pass "the zip unpacks to vorlin-$version: $(find "$app" -type f | wc -l) files, $(find "$app/wave" -name '*.wav' | wc -l) recordings"
else
  fail "the zip does not unpack to vorlin-$version with every file (missing:${missing:- none}; top: $(ls "$tmp/unzipped"))"
fi

# wait_for SECONDS COMMAND...: true once the command succeeds.
wait_for() {
  local limit=$((SECONDS + $1))
  shift
  until "$@"; do
    if [ $SECONDS -ge $limit ]; then
      return 1
    fi
    sleep 0.2
  done
}
has_line() { [ -f "$2" ] && grep -qxF -- "$1" "$2"; }
has_text() { [ -f "$2" ] && grep -qF -- "$1" "$2"; }
# said LOG NAME: the speech log LOG has the prompt NAME.
said() { [ -f "$1" ] && cut -f2 "$1" | grep -qxF -- "$2"; }
# received_since N PATTERN: the radio got a command matching PATTERN after line N of its log.
received_since() { tail -n +"$(($1 + 1))" "$tmp/radio.log" | grep -qx -- "$2"; }

echo "-- X display, sound and a fresh Wine prefix in $tmp"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
wait_for 10 test -s "$tmp/display" || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -1 "$tmp/display")
export DISPLAY

export XDG_RUNTIME_DIR=$tmp/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"
sound="no sound device (recordings take their length in silence)"
if command -v pulseaudio >/dev/null 2>&1; then
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --load="module-native-protocol-unix auth-anonymous=1" --load="module-null-sink sink_name=null" \
    >"$tmp/pulseaudio.log" 2>&1 &
  pids+=($!)
  if wait_for 10 test -S "$XDG_RUNTIME_DIR/pulse/native"; then
    sound="PulseAudio null sink"
  fi
fi

# winemenubuilder off: the installer's Start-menu entries would otherwise
# become desktop entries in this machine's own menu.
export WINEPREFIX=$tmp/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine wineboot -i >"$tmp/wineboot.log" 2>&1
# wineboot links the user's Documents, Desktop and the like to $HOME; real
# folders instead, so that the installer's working folder stays in the prefix.
for folder in "$WINEPREFIX"/drive_c/users/*/*; do
  if [ -L "$folder" ]; then
    rm "$folder"
    mkdir "$folder"
  fi
done
# Unmanaged windows: without a window manager a managed window closes only
# after a two-second wait.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# Wine links COM ports to the machine's serial devices; the test brings its own.
rm -f "$WINEPREFIX"/dosdevices/com*
echo "   display $DISPLAY, $sound, Wine ready after $((SECONDS - began)) s"

# ---------------------------------------------------------------- 1. backend
echo "-- 1. backend check"
mkdir "$tmp/check"
cat >"$tmp/echo_pty.py" <<'EOF'
# A serial device that sends back every byte it receives: a pseudo-terminal
# whose name is linked to $1. It starts with hardware and XON/XOFF flow
# control on, as another program may leave a port. When the file $2 appears
# the device is unplugged: the link goes, the file is removed, and a second
# later a new device comes back at the same link.
import os, select, sys, termios, time, tty
link, request = sys.argv[1], sys.argv[2]

def plug():
    master, slave = os.openpty()
    tty.setraw(master)
    attrs = termios.tcgetattr(slave)
    attrs[0] |= termios.IXON | termios.IXOFF
    attrs[2] |= termios.CRTSCTS
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    # The slave stays open here too, so the master never reads a hang-up
    # while the port is closed.
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(os.ttyname(slave), link)
    return master, slave

master, slave = plug()
while True:
    if os.path.exists(request):
        os.close(master)
        os.close(slave)
        os.remove(link)
        os.remove(request)
        time.sleep(1.0)
        master, slave = plug()
    if select.select([master], [], [], 0.1)[0]:
        try:
            os.write(master, os.read(master, 1024))
        except OSError:
            pass
EOF
# A serial device that does not read, so writes to it fill its queue and
# stall, until the file $2 appears: then it throws away what waits, removes
# the file, and sends back every byte that follows.
cat >"$tmp/stall_pty.py" <<'EOF'
import os, select, sys, time, tty
master, slave = os.openpty()
tty.setraw(master)
link, request = sys.argv[1], sys.argv[2]
if os.path.lexists(link):
    os.remove(link)
os.symlink(os.ttyname(slave), link)
while not os.path.exists(request):
    time.sleep(0.1)
while select.select([master], [], [], 0.3)[0]:
    os.read(master, 65536)
os.remove(request)
while True:
    if select.select([master], [], [], 1.0)[0]:
        os.write(master, os.read(master, 1024))
EOF
python3 "$tmp/echo_pty.py" "$WINEPREFIX/dosdevices/com12" "$tmp/check/unplug.request" &
echo_pid=$!
pids+=("$echo_pid")
python3 "$tmp/stall_pty.py" "$WINEPREFIX/dosdevices/com13" "$tmp/check/drain.request" &
stall_pid=$!
pids+=("$stall_pid")
python3 "$tmp/echo_pty.py" "$WINEPREFIX/dosdevices/com14" "$tmp/check/unplug14.request" &
second_echo_pid=$!
pids+=("$second_echo_pid")
wait_for 30 test -L "$WINEPREFIX/dosdevices/com12" || fail "the echo device was not made"
wait_for 30 test -L "$WINEPREFIX/dosdevices/com13" || fail "the stalling device was not made"
wait_for 30 test -L "$WINEPREFIX/dosdevices/com14" || fail "the second echo device was not made"
if (cd "$tmp/check" && timeout 120 wine "$exe/win32_platform_check.exe" --serial 12 \
    --unplug-request unplug.request --watch-serial 14 --stall-serial 13 --drain-request drain.request \
    --speech-log speech.log >output.txt 2>"$tmp/check/stderr.txt"); then
  pass "backend check: $(grep -c '^ok' "$tmp/check/output.txt") checks"
  grep '^info' "$tmp/check/output.txt" | sed 's/^info/    /' || true
else
  fail "backend check:"
  grep -v '^ok' "$tmp/check/output.txt" | sed 's/^/     /' || true
fi
# Wine ends every WaitCommEvent on a pseudo-terminal at once (it has no
# modem lines to read), so the watch above looks at the ports instead. With
# the lines faked, Wine waits for the events, and the watch's own path for a
# driver that can runs: the same checks of the watch again.
if cc -shared -fPIC -O2 -o "$tmp/modem_lines.so" tests/win32/modem_lines.c -ldl 2>"$tmp/modem_lines.txt"; then
  if (cd "$tmp/check" && LD_PRELOAD=$tmp/modem_lines.so timeout 60 wine "$exe/win32_platform_check.exe" \
      --serial 12 --unplug-request unplug.request --watch-serial 14 --watch-only \
      >watch-events.txt 2>"$tmp/check/watch-events-stderr.txt") &&
    grep -q 'waited on with WaitCommEvent' "$tmp/check/watch-events.txt"; then
    pass "the watch with WaitCommEvent: $(grep -c '^ok' "$tmp/check/watch-events.txt") checks"
    grep '^info' "$tmp/check/watch-events.txt" | sed 's/^info/    /' || true
  else
    fail "the watch with WaitCommEvent:"
    grep -v '^ok' "$tmp/check/watch-events.txt" | sed 's/^/     /' || true
  fi
else
  fail "tests/win32/modem_lines.c did not build: $(head -c 300 "$tmp/modem_lines.txt")"
fi
kill "$echo_pid" "$stall_pid" "$second_echo_pid" 2>/dev/null || true

# ---------------------------------------------------------------- 2. vorlin
echo "-- 2. vorlin.exe with a simulated KX3 on COM3 at 38400 baud"
# COM4 and $tmp/relay-client: a null-modem cable for the pass-through port
# (used from the second start on).
"$sim" --model KX3 --dir "$WINEPREFIX" --com 3 --baud 38400 --log "$tmp/radio.log" \
  --relay-com 4 --relay-client "$tmp/relay-client" >"$tmp/radiosim.out" 2>&1 &
sim_pid=$!
pids+=("$sim_pid")
wait_for 10 test -L "$WINEPREFIX/dosdevices/com3" || fail "radiosim made no COM3"

panel=$tmp/panel
mkdir "$panel"
cp -r "$app/wave" "$panel/wave"
# Line by line: com, speed, power, swr, smcorr, rptof, catcom, debug.
printf 'com=3\r\nspeed=38400\r\npower=5\r\nswr=0\r\nsmcorr=1\r\nrptof=-1000\r\ncatcom=0\r\ndebug=1\r\n' \
  >"$panel/vor-lin.cfg"
(
  cd "$panel"
  set +e
  timeout 300 wine "$app/vorlin.exe" --speech-log speech.log >stdout.txt 2>stderr.txt
  echo $? >exit-code
) &
panel_runner=$!
pids+=("$panel_runner")
started=$SECONDS

# Start-up: the radio identified ("OM;") and announced, then the timer polls
# and the first frequency reply makes the panel say "connected"; keys
# pressed before that are refused with "nc".
if wait_for 120 said "$panel/speech.log" kx3; then
  pass "start-up: the radio was asked for its model and \"kx3\" was spoken after $((SECONDS - started)) s"
else
  fail "start-up: no \"kx3\" in the speech log"
fi
if wait_for 90 said "$panel/speech.log" connected; then
  pass "the first frequency reply was announced: \"connected\" after $((SECONDS - started)) s"
else
  fail "no \"connected\" in the speech log"
fi
# The start-up sequence: auto-info off, tune to the band's frequency, ask the
# model, set the power read from line 3 of vor-lin.cfg (5 W), then the
# timer's polls.
first=$(grep -v '^#' "$tmp/radio.log" | head -2 | tr -d '\n')
if [[ "$first" =~ ^AI0\;FA[0-9]{11}\;$ ]]; then
  pass "the first commands switch auto-info off and tune the radio: $first"
else
  fail "the first commands were $first, not AI0; and FA with eleven digits"
fi
for command in "OM;" "PC005;" "FA;"; do
  if has_line "$command" "$tmp/radio.log"; then
    pass "the radio received $command"
  else
    fail "the radio did not receive $command"
  fi
done
polls_before=$(grep -c '^BG;$' "$tmp/radio.log" || true)
sleep 2
polls_after=$(grep -c '^BG;$' "$tmp/radio.log" || true)
if [ "$polls_after" -gt "$polls_before" ]; then
  pass "the timer polls the meter (BG; $polls_before -> $polls_after in 2 s)"
else
  fail "no meter polls (BG;) while idle"
fi

find_window() {
  window=$(xdotool search --onlyvisible --classname 'vorlin.exe' 2>/dev/null | head -1 || true)
  [ -n "$window" ]
}
window=
wait_for 20 find_window || true
if [ -n "$window" ]; then
  pass "the window is on the display: $(xdotool getwindowname "$window" 2>/dev/null) $(
    xdotool getwindowgeometry "$window" 2>/dev/null | tr -s ' \n' ' ')"
  # The status text is drawn: a fair share of the window is dark text.
  if command -v import >/dev/null 2>&1 && import -window "$window" "$tmp/panel.png" 2>/dev/null; then
    dark=$(convert "$tmp/panel.png" -colorspace Gray -threshold 40% -format '%[fx:1-mean]' info: 2>/dev/null || echo 0)
    if awk -v d="$dark" 'BEGIN { exit !(d > 0.005 && d < 0.5) }'; then
      pass "the window shows text (dark share $dark, picture in panel.png)"
    else
      fail "the window shows no text (dark share $dark)"
    fi
  fi
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" 300 200 2>/dev/null || true
else
  fail "no window of vorlin.exe on the display"
fi

# F1: the preamplifier goes on ("PA1;").
lines_before=$(wc -l <"$tmp/radio.log")
xdotool key --delay 60 F1
if wait_for 30 received_since "$lines_before" "PA1;"; then
  pass "F1 reached the radio as PA1;"
else
  fail "F1 did not reach the radio (no PA1;)"
fi
if wait_for 15 grep -qzP 'preamp\n[0-9]+\ton\n' "$panel/speech.log"; then
  pass "F1 was spoken: preamp on"
else
  fail "F1 was not spoken (no \"preamp\", \"on\")"
fi
# M: the next operating mode ("MD").
lines_before=$(wc -l <"$tmp/radio.log")
xdotool key --delay 60 m
if wait_for 30 received_since "$lines_before" "MD[0-9];"; then
  pass "M reached the radio as $(tail -n +"$((lines_before + 1))" "$tmp/radio.log" | grep '^MD[0-9]' | head -1)"
else
  fail "M did not change the mode (no MDn;)"
fi

# The radio's cable pulled for three seconds: Wine finds COM3's new device
# when the panel opens the port again by itself, "connected" is said again
# and keys reach the radio.
speech_before=$(wc -l <"$panel/speech.log")
said_since() { tail -n +"$(($1 + 1))" "$panel/speech.log" | cut -f2 | grep -qxF -- "$2"; }
kill -ALRM "$sim_pid"
if wait_for 10 has_line "# unplugged for 3000 ms" "$tmp/radio.log" &&
  wait_for 10 has_text "# plugged in" "$tmp/radio.log"; then
  replugged=$SECONDS
  if wait_for 15 said_since "$speech_before" connected; then
    pass "unplugged 3 s and plugged in again: \"connected\" $((SECONDS - replugged)) s after the replug"
  else
    fail "no \"connected\" within 15 s of plugging the radio in again"
  fi
  lines_before=$(wc -l <"$tmp/radio.log")
  xdotool key --delay 60 F1
  if wait_for 30 received_since "$lines_before" "PA[01];"; then
    pass "F1 reached the radio after the replug"
  else
    fail "F1 did not reach the radio after the replug"
  fi
else
  fail "radiosim did not unplug and plug in the radio"
fi

# Q: the program ends by itself with exit code 0 and writes savmem.dat.
xdotool key --delay 60 q
if wait_for 60 test -s "$panel/exit-code"; then
  code=$(cat "$panel/exit-code")
  if [ "$code" = "0" ]; then
    pass "Q ended vorlin.exe with exit code 0"
  else
    fail "vorlin.exe ended with exit code $code"
  fi
else
  fail "vorlin.exe did not end after Q"
fi
if [ -s "$panel/savmem.dat" ]; then
  pass "savmem.dat written ($(wc -l <"$panel/savmem.dat") lines)"
else
  fail "no savmem.dat"
fi
if [ -s "$panel/debug.dat" ] && grep -q 'TX=PA1;' "$panel/debug.dat"; then
  pass "debug.dat records the commands (TX=PA1;)"
else
  fail "debug.dat does not record TX=PA1;"
fi
echo "   vorlin.exe ran $((SECONDS - started)) s, $(wc -l <"$panel/speech.log") prompts," \
  "$(wc -l <"$tmp/radio.log") commands to the radio"

# The user logs off (or shuts down) with the panel open: the system asks
# the window, then ends the process right after WM_ENDSESSION. The band
# memory (written with its defaults at the start) keeps the mode chosen
# with M.
echo "-- 2b. another CAT program through the pass-through port; the session ends with vorlin.exe open"
# rig_sessions COUNT PORT LOG [WHILE...]: rigctl sessions that read the
# frequency through PORT, COUNT of them, and more while the command WHILE
# succeeds (for at most 30 s); one line each in LOG: milliseconds, exit
# status, what rigctl printed.
rig_sessions() {
  local count=$1 port=$2 log=$3 done=0 limit=$((SECONDS + 30)) began answer status
  shift 3
  while [ $done -lt "$count" ] || { [ $# -gt 0 ] && [ $SECONDS -lt $limit ] && "$@"; }; do
    began=$(date +%s%N)
    status=0
    answer=$(timeout 20 rigctl -m 2045 -r "$port" -s 38400 f 2>&1) || status=$?
    echo "$((($(date +%s%N) - began) / 1000000)) $status ${answer//$'\n'/ }" >>"$log"
    done=$((done + 1))
  done
}
# answered LOG: every session exited 0 and printed a frequency alone.
answered() { awk '$2 != 0 || NF != 3 || $3 !~ /^[0-9]+$/ { bad = 1 } END { exit bad || NR == 0 }' "$1"; }
median_ms() { awk '{ print $1 }' "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The same sessions straight to a simulated radio, for the comparison.
direct=$tmp/direct
mkdir "$direct"
"$sim" --model KX3 --dir "$direct" --com 1 --baud 38400 >"$direct/radiosim.out" 2>&1 &
direct_pid=$!
pids+=("$direct_pid")
if wait_for 10 test -L "$direct/dosdevices/com1"; then
  rig_sessions 5 "$direct/dosdevices/com1" "$direct/sessions.txt"
fi
kill "$direct_pid" 2>/dev/null || true
direct_ms=$(median_ms "$direct/sessions.txt" 2>/dev/null || echo '?')

session=$tmp/session
mkdir "$session"
cp -r "$app/wave" "$session/wave"
# Line 7, catcom: the pass-through port on COM4, the panel's end of the cable.
sed 's/^catcom=0/catcom=4/' "$panel/vor-lin.cfg" >"$session/vor-lin.cfg"
(
  cd "$session"
  set +e
  timeout 300 wine "$app/vorlin.exe" --speech-log speech.log >stdout.txt 2>stderr.txt
  echo $? >exit-code
) &
pids+=($!)
window=
if wait_for 120 said "$session/speech.log" connected && wait_for 20 find_window; then
  cp "$session/savmem.dat" "$tmp/savmem-at-start.dat"
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null || true
  # Sessions in a row, then more until three keys that speak have been
  # spoken: F says the frequency, F1 switches the preamplifier (a command of
  # the panel's own on the shared line) and says it.
  rig_sessions 5 "$tmp/relay-client" "$session/sessions-quiet.txt"
  spoken_before=$(wc -l <"$session/speech.log")
  read_outs() { tail -n +"$((spoken_before + 1))" "$session/speech.log" | cut -f2 | grep -cxE 'mhz|preamp' || true; }
  unspoken() { [ "$(read_outs)" -lt 3 ]; }
  xdotool key --delay 200 f F1 f
  rig_sessions 5 "$tmp/relay-client" "$session/sessions-keys.txt" unspoken
  spoken=$(read_outs)
  quiet=$(wc -l <"$session/sessions-quiet.txt")
  keyed=$(wc -l <"$session/sessions-keys.txt")
  if answered "$session/sessions-quiet.txt"; then
    pass "rigctl through the pass-through port (COM4): $quiet of $quiet sessions answered, median" \
      "$(median_ms "$session/sessions-quiet.txt") ms (straight to the simulator: $direct_ms ms)"
  else
    fail "rigctl through the pass-through port: $(awk '$2 != 0' "$session/sessions-quiet.txt" | wc -l) of" \
      "$quiet sessions failed: $(head -c 300 "$session/sessions-quiet.txt")"
  fi
  if answered "$session/sessions-keys.txt" && [ "$spoken" -ge 3 ]; then
    pass "while keys spoke ($spoken read-outs): $keyed of $keyed sessions answered, median" \
      "$(median_ms "$session/sessions-keys.txt") ms"
  else
    fail "while keys spoke ($spoken read-outs of 3): $(awk '$2 != 0' "$session/sessions-keys.txt" | wc -l) of" \
      "$keyed sessions failed: $(head -c 300 "$session/sessions-keys.txt")"
  fi
  lines_before=$(wc -l <"$tmp/radio.log")
  spoken_before=$(wc -l <"$session/speech.log")
  xdotool key --delay 60 m
  if wait_for 30 received_since "$lines_before" "MD[0-9];" &&
    wait_for 15 test "$(wc -l <"$session/speech.log")" -gt "$spoken_before"; then
    sleep 1
    # Every program of the prefix is asked to end, then ended.
    wine wineboot --end-session --kill >"$tmp/end-session.txt" 2>&1 || true
    if wait_for 30 test -s "$session/exit-code" && ! cmp -s "$tmp/savmem-at-start.dat" "$session/savmem.dat"; then
      pass "the end of the session saved the band memory before vorlin.exe was ended: $(
        diff "$tmp/savmem-at-start.dat" "$session/savmem.dat" | grep '^>' | head -1)"
    else
      fail "the end of the session did not save the band memory (vorlin.exe ended: $(
        cat "$session/exit-code" 2>/dev/null || echo no))"
    fi
  else
    fail "M did not change the mode in the second start of vorlin.exe"
  fi
else
  fail "the second start of vorlin.exe said no \"connected\" or showed no window"
fi

# ---------------------------------------------------------------- 3. kestrava
echo "-- 3. kestrava.exe finds the radio"
# restart_sim ARGS...: a fresh simulated KX3 on COM3 in place of the last
# one, whose pseudo-terminal may still hold answers to earlier polls.
restart_sim() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  "$sim" --model KX3 --dir "$WINEPREFIX" --com 3 "$@" >>"$tmp/radiosim.out" 2>&1 &
  sim_pid=$!
  pids+=("$sim_pid")
  wait_for 10 test -L "$WINEPREFIX/dosdevices/com3" || fail "radiosim made no COM3"
}
restart_sim --baud 38400 --log "$tmp/radio-finder.log"
finder=$tmp/finder
mkdir "$finder"
cp -r "$app/wave" "$finder/wave"
printf 'com=9\r\nspeed=4800\r\npower=5\r\nswr=0\r\nsmcorr=1\r\nrptof=-1000\r\ncatcom=0\r\ndebug=0\r\n' \
  >"$finder/vor-lin.cfg"
started=$SECONDS
if (cd "$finder" && timeout 300 wine "$app/kestrava.exe" --speech-log speech.log >console.txt 2>stderr.txt \
    </dev/null); then
  pass "kestrava.exe ended with exit code 0 after $((SECONDS - started)) s"
else
  fail "kestrava.exe failed or hung"
fi
spoken=$(cut -f2 "$finder/speech.log" 2>/dev/null | grep -v '^delay$' | tr '\n' ' ')
if [[ "$spoken" == *"radiofound 3 speed 3 8 4 0 0 baud"* ]]; then
  pass "kestrava said: radiofound 3 speed 3 8 4 0 0 baud"
else
  fail "kestrava said: $spoken"
fi
if has_text "Com: 3 " "$finder/console.txt"; then
  pass "the console shows \"Com: 3 \""
else
  fail "the console output lacks \"Com: 3 \": $(tr '\r\n' '  ' <"$finder/console.txt" | head -c 300)"
fi
cfg=$finder/vor-lin.cfg
if [ "$(head -2 "$cfg" | tr -d '\r' | tr '\n' ' ')" = "com=3 speed=38400 " ] && grep -q '^debug=0' "$cfg"; then
  pass "vor-lin.cfg now starts com=3, speed=38400 and keeps its other lines"
else
  fail "vor-lin.cfg was not rewritten: $(tr '\r\n' '  ' <"$cfg")"
fi

# q typed into kestrava's console (a terminal here) ends the scan silently.
# The radio on COM3 stays silent now, so the scan is still running when q
# comes: a radio that answers is found within a second, before q.
restart_sim --fault silent --log "$tmp/radio-quit.log"
quit=$tmp/finder-quit
mkdir "$quit"
cp -r "$app/wave" "$quit/wave"
cp "$finder/vor-lin.cfg" "$quit/before.cfg"
cp "$finder/vor-lin.cfg" "$quit/vor-lin.cfg"
(
  wait_for 60 said "$quit/speech.log" fcps || true
  printf q
  wait_for 120 test -e "$quit/exit-code" || true
) | (
  cd "$quit"
  set +e
  timeout 120 script -qfec "wine '$app/kestrava.exe' --speech-log speech.log" /dev/null >console.txt 2>&1
  echo $? >exit-code
)
if [ "$(cat "$quit/exit-code")" = "0" ]; then
  after=$(cut -f2 "$quit/speech.log" | sed -n '/^fcps$/,$p' | grep -v '^fcps$\|^delay$' | tr '\n' ' ' || true)
  if grep -qx fcps <(cut -f2 "$quit/speech.log") && [ -z "$after" ] && cmp -s "$quit/before.cfg" "$quit/vor-lin.cfg"; then
    pass "q in kestrava's console ended the scan without a word; vor-lin.cfg unchanged"
  else
    fail "after q kestrava said: $after"
  fi
else
  fail "kestrava.exe did not end after q (exit code $(cat "$quit/exit-code"))"
fi

# ------------------------------------------------------ 4. the installer
# The setup program installed silently; the panel started as its Start-menu
# entry starts it: vorlin.exe --first-start in the installing user's
# Documents\Vorlin, which has no wave\ of its own, so every prompt comes from
# the voice installed beside the programs. The radio answers at 19200 baud
# only, so the settings the panel connects with can only be kestrava.exe's
# (the sample has 38400).
echo "-- 4. the installer vorlin-$version-windows-x64-setup.exe"
setup=$root/release/vorlin-$version-windows-x64-setup.exe
installed="$WINEPREFIX/drive_c/Program Files/Vorlin"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vorlin"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorlin'
user_name=
for profile in "$WINEPREFIX"/drive_c/users/*; do
  if [ "${profile##*/}" != Public ]; then
    user_name=${profile##*/}
  fi
done
work="$WINEPREFIX/drive_c/users/$user_name/Documents/Vorlin"
install_began=$SECONDS
# wine returns when the installer has ended (unlike the uninstaller, it does
# not hand over to a copy of itself).
if timeout 120 wine "$setup" /S >"$tmp/setup.txt" 2>&1; then
  pass "the silent install ended with exit code 0 after $((SECONDS - install_began)) s"
else
  fail "the silent install failed: $(tr '\r\n' '  ' <"$tmp/setup.txt" | head -c 300)"
fi
expected=(vorlin.exe kestrava.exe vor-lin.cfg README-Windows.txt Uninstall.exe)
for file in LICENSE LICENSE.txt; do
  if [ -f "$root/release/windows/$file" ]; then
    expected+=("$file")
  fi
done
missing=
for file in "${expected[@]}"; do
  [ -f "$installed/$file" ] || missing="$missing $file"
done
recordings=$(find "$installed/wave" -name '*.wav' 2>/dev/null | wc -l)
released=$(find "$root/release/windows/wave" -name '*.wav' | wc -l)
if [ -z "$missing" ] && [ "$recordings" -eq "$released" ]; then
  pass "Program Files\\Vorlin holds the programs, the sample, the README and $recordings recordings"
else
  fail "Program Files\\Vorlin lacks:${missing:- nothing}; $recordings of $released recordings"
fi
# The other languages' voices, voices\LANG, as the release has them.
voices_released=$(cd "$root/release/windows" && find voices -name '*.wav' 2>/dev/null | sort)
voices_installed=$(cd "$installed" 2>/dev/null && find voices -name '*.wav' 2>/dev/null | sort)
if [ -n "$voices_released" ] && [ "$voices_released" = "$voices_installed" ]; then
  pass "Program Files\\Vorlin\\voices: $(ls "$installed/voices" | tr '\n' ' ')($(wc -l <<<"$voices_installed") recordings)"
else
  fail "Program Files\\Vorlin\\voices holds $(grep -c . <<<"$voices_installed") of $(grep -c . <<<"$voices_released") recordings"
fi
# A shell link's target, arguments and working folder (MS-SHLLINK).
cat >"$tmp/shell_link.py" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
flags = struct.unpack_from('<I', data, 20)[0]
pos = 76
if flags & 0x01:
    pos += 2 + struct.unpack_from('<H', data, pos)[0]
target = ''
if flags & 0x02:
    size, header, info_flags, _, _ = struct.unpack_from('<IIIII', data, pos)
    if info_flags & 1:
        start = pos + struct.unpack_from('<I', data, pos + 16)[0]
        target = data[start:data.index(b'\0', start)].decode('latin-1')
    pos += size
strings = {}
for bit, key in ((0x04, 'name'), (0x08, 'relative'), (0x10, 'workdir'), (0x20, 'args'), (0x40, 'icon')):
    if flags & bit:
        count = struct.unpack_from('<H', data, pos)[0]
        width = 2 if flags & 0x80 else 1
        strings[key] = data[pos + 2:pos + 2 + count * width].decode('utf-16-le' if width == 2 else 'latin-1')
        pos += 2 + count * width
print('\t'.join([target, strings.get('args', ''), strings.get('workdir', '')]).replace('\0', ''))
EOF
win_work="C:\\users\\$user_name\\Documents\\Vorlin"
for entry in "Vorlin.lnk|C:\\Program Files\\Vorlin\\vorlin.exe|--first-start" \
  "Kestrava (find the radio).lnk|C:\\Program Files\\Vorlin\\kestrava.exe|"; do
  IFS='|' read -r link target arguments <<<"$entry"
  got=$(python3 "$tmp/shell_link.py" "$menu/$link" 2>&1 || true)
  if [ "$got" = "$target"$'\t'"$arguments"$'\t'"$win_work" ]; then
    pass "Start menu: $link starts ${target##*\\}${arguments:+ $arguments} in $win_work"
  else
    fail "Start menu: $link is not $target $arguments in $win_work: $got"
  fi
done
if [ -d "$work" ] && [ -z "$(ls -A "$work")" ]; then
  pass "the working folder Documents\\Vorlin is there, empty until the first start"
else
  fail "the working folder $work is missing or not empty: $(ls -A "$work" 2>&1 | tr '\n' ' ')"
fi
wine reg query "$uninstall_key" >"$tmp/uninstall-key.txt" 2>&1 || true
missing=
for value in "DisplayName    REG_SZ    Vorlin" "DisplayVersion    REG_SZ    $version" \
  "UninstallString    REG_SZ    \"C:\\Program Files\\Vorlin\\Uninstall.exe\"" \
  "QuietUninstallString    REG_SZ    \"C:\\Program Files\\Vorlin\\Uninstall.exe\" /S" \
  "InstallLocation    REG_SZ    C:\\Program Files\\Vorlin" "Publisher    REG_SZ    Vorlin developers"; do
  tr -d '\r' <"$tmp/uninstall-key.txt" | grep -qxF "    $value" || missing="$missing [${value//    / }]"
done
if [ -z "$missing" ]; then
  pass "Apps and Features: the Vorlin entry, version $version, with its uninstall commands"
else
  fail "Apps and Features entry lacks:$missing"
fi

restart_sim --baud 19200 --log "$tmp/radio-installed.log"
logs=$tmp/installed
mkdir "$logs"
(
  cd "$work"
  set +e
  timeout 300 wine "$installed/vorlin.exe" --first-start --speech-log "$logs/speech.log" \
    >"$logs/stdout.txt" 2>"$logs/stderr.txt"
  echo $? >"$logs/exit-code"
) &
pids+=($!)
started=$SECONDS
if wait_for 240 said "$logs/speech.log" connected; then
  pass "the installed panel's first start connected after $((SECONDS - started)) s"
else
  fail "the installed panel never said \"connected\" ($(tr '\r\n' '  ' <"$logs/stderr.txt" | head -c 300))"
fi
if [ "$(head -2 "$work/vor-lin.cfg" 2>/dev/null | tr -d '\r' | tr '\n' ' ')" = "com=3 speed=19200 " ]; then
  pass "Documents\\Vorlin\\vor-lin.cfg has the port and speed kestrava.exe found: com=3, speed=19200"
else
  fail "Documents\\Vorlin\\vor-lin.cfg: $(tr '\r\n' '  ' <"$work/vor-lin.cfg" 2>/dev/null)"
fi
window=
wait_for 20 find_window || true
if [ -n "$window" ]; then
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null || true
  xdotool key --delay 60 q
fi
if wait_for 60 test -s "$logs/exit-code" && [ "$(cat "$logs/exit-code")" = 0 ] && [ -s "$work/savmem.dat" ]; then
  pass "Q ended the installed panel with exit code 0 and savmem.dat in Documents\\Vorlin"
else
  fail "the installed panel did not end with exit code 0 and savmem.dat ($(cat "$logs/exit-code" 2>/dev/null))"
fi

# kestrava.exe in the working folder, as its Start-menu entry starts it,
# against a fresh simulator, over settings with another speed.
restart_sim --baud 19200 --log "$tmp/radio-installed-finder.log"
sed -i '2s/^speed=[0-9]*/speed=4800/' "$work/vor-lin.cfg"
tail -n +3 "$work/vor-lin.cfg" >"$logs/kept-lines"
started=$SECONDS
if (cd "$work" && timeout 300 wine "$installed/kestrava.exe" --speech-log "$logs/kestrava.log" \
    >"$logs/console.txt" 2>&1 </dev/null) &&
  [ "$(head -2 "$work/vor-lin.cfg" | tr -d '\r' | tr '\n' ' ')" = "com=3 speed=19200 " ] &&
  tail -n +3 "$work/vor-lin.cfg" | cmp -s - "$logs/kept-lines"; then
  pass "the installed kestrava.exe rewrote Documents\\Vorlin\\vor-lin.cfg to speed=19200 after $((SECONDS - started)) s"
else
  fail "the installed kestrava.exe: $(tr '\r\n' '  ' <"$work/vor-lin.cfg" 2>/dev/null)"
fi
# Its prompts after the scan took their recordings' time: they were found in
# Program Files\Vorlin\wave, the working folder having none.
voice=$(python3 - "$logs/kestrava.log" "$installed/wave" <<'EOF'
import os, sys, wave
rows = [line.rstrip('\n').split('\t') for line in open(sys.argv[1])]
names = [row[1] for row in rows]
first, last = names.index('radiofound'), names.index('cfuep')
took = int(rows[last][0]) - int(rows[first][0])
length = 0
for name in names[first:last]:
    with wave.open(os.path.join(sys.argv[2], name + '.wav')) as w:
        length += 1000 * w.getnframes() // w.getframerate()
print(took, length)
EOF
) || voice="0 unknown"
read -r took length <<<"$voice"
if [ -d "$work/wave" ]; then
  fail "the working folder has a wave folder of its own"
elif [ "$length" != unknown ] && [ "$took" -ge $((length * 9 / 10)) ]; then
  pass "kestrava.exe spoke with the installed voice: $length ms of recordings took $took ms"
else
  fail "kestrava.exe's prompts did not play the installed recordings ($length ms of recordings took $took ms)"
fi

# The silent uninstall: the uninstaller hands over to a copy of itself and
# returns at once, so the test waits for what the copy does, the entry in
# Apps and Features going last.
cp "$work/vor-lin.cfg" "$logs/before-uninstall.cfg"
uninstalled() {
  [ ! -e "$installed" ] && [ ! -e "$menu" ] && ! wine reg query "$uninstall_key" >/dev/null 2>&1
}
uninstall_began=$SECONDS
if timeout 60 wine "$installed/Uninstall.exe" /S >"$tmp/uninstall.txt" 2>&1 && wait_for 60 uninstalled; then
  pass "the silent uninstall removed Program Files\\Vorlin, the Start-menu folder and the Apps and Features entry in $((SECONDS - uninstall_began)) s"
else
  fail "left after the uninstall: $(ls "$installed" 2>/dev/null | tr '\n' ' ') $(ls "$menu" 2>/dev/null | tr '\n' ' ')$(
    wine reg query "$uninstall_key" >/dev/null 2>&1 && echo ' the registry entry') $(tr '\r\n' '  ' <"$tmp/uninstall.txt" | head -c 300)"
fi
if cmp -s "$work/vor-lin.cfg" "$logs/before-uninstall.cfg" && [ -s "$work/savmem.dat" ]; then
  pass "the uninstall kept Documents\\Vorlin\\vor-lin.cfg and savmem.dat"
else
  fail "the uninstall did not keep the working folder: $(ls -A "$work" 2>&1 | tr '\n' ' ')"
fi
echo "   the installer part took $((SECONDS - install_began)) s"

echo "-- own speech: NVDA's controller client (a stand-in) and SAPI's fall-back"
if env -u WINEPREFIX bash tests/win32/own_speech_wine.sh "$exe" >"$tmp/own-speech.txt" 2>&1; then
  pass "own speech under Wine: $(tail -n 1 "$tmp/own-speech.txt")"
else
  fail "own speech under Wine:"
  sed 's/^/     /' "$tmp/own-speech.txt"
fi

echo "-- Wine part took $((SECONDS - began)) s in all"
if [ $failed -ne 0 ]; then
  echo "windows-test.sh: $failed check(s) failed"
  exit 1
fi
echo "windows-test.sh: all checks passed"
