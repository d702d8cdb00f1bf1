#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get, and runs the installed
# programs as a new user would: the panel started from an empty folder that
# holds only vor-lin.cfg (and the simulated radio's dosdevices/com1 link),
# against the installed simulator. The voice must come from the installed
# folder. Start-up to "connected", one key (F1, the preamplifier, reaches
# the radio as PA1;), Q; then once more under a German locale, every prompt
# from the installed German voice. Then the package is removed again, unless
# it was installed before the test. Debian 12, as root.
#
#   bash scripts/package-test.sh [BUILD-DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
jobs=$(nproc 2>/dev/null || echo 2)

if [ "$(id -u)" -ne 0 ]; then
  echo "package-test.sh: run as root (it installs the package with apt-get)" >&2
  exit 1
fi
for tool in Xvfb xdotool strace dpkg-deb apt-get lintian; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "package-test.sh: $tool is not installed (scripts/setup.sh installs it)" >&2
    exit 1
  }
done

echo "-- building the package in $build"
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" --target package | tail -n 2
version=$(sed -n 's/^#define VORLIN_VERSION "\(.*\)"$/\1/p' src/core/version.h)
deb=$root/$build/vorlin_${version}_amd64.deb
[ -f "$deb" ] || {
  echo "package-test.sh: no $deb" >&2
  exit 1
}
echo "   $(basename "$deb"): $(stat -c %s "$deb") bytes, $(dpkg-deb -c "$deb" | grep -vc '/$') files"
echo "   Depends: $(dpkg-deb -f "$deb" Depends)"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorlin-package.XXXXXX")
pids=()
was_installed=0
if dpkg-query -W -f='${Status}' vorlin 2>/dev/null | grep -q "install ok installed"; then
  was_installed=1
fi
installed=0
cleanup() {
  local status=$?
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  if [ $installed -eq 1 ] && [ $was_installed -eq 0 ]; then
    apt-get remove -y --purge vorlin >/dev/null 2>&1 || echo "package-test.sh: could not remove vorlin" >&2
  fi
  if [ $status -eq 0 ]; then
    rm -rf "$tmp"
  else
    echo "package-test.sh: files kept in $tmp"
    for f in sim.log speech.log vorlin.out trace.txt; do
      [ -f "$tmp/$f" ] && { echo "---- $f"; tail -n 40 "$tmp/$f"; }
    done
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
wait_for() {
  local limit=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $limit ] || return 1
    sleep 0.1
  done
}
said() { [ -f "$tmp/speech.log" ] && cut -f2 "$tmp/speech.log" | grep -qxF -- "$1"; }

echo "-- lintian"
# Errors and warnings fail; information tags are listed.
if lintian --fail-on error,warning --info "$deb" >"$tmp/lintian.txt" 2>&1; then
  pass "lintian: no error and no warning ($(grep -c '^I:' "$tmp/lintian.txt" || true) information tags)"
else
  fail "lintian on $(basename "$deb"):"
  sed 's/^/     /' "$tmp/lintian.txt"
fi
licence=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/vorlin/copyright 2>/dev/null | grep -m1 '^License:' || true)
[ "$licence" = "License: GPL-3+" ] && pass "the package's copyright file: $licence" || fail "copyright file: $licence"

echo "-- installing"
apt-get install -y --no-install-recommends "$deb" >"$tmp/apt.log" 2>&1 || {
  cat "$tmp/apt.log"
  exit 1
}
installed=1
for program in vorlin kestrava vorlin-radiosim; do
  if [ "$(command -v "$program")" = "/usr/bin/$program" ] && "/usr/bin/$program" --version | grep -qF "$version"; then
    pass "/usr/bin/$program --version: $("/usr/bin/$program" --version)"
  else
    fail "/usr/bin/$program is missing or gives no version $version"
  fi
  if man -w "$program" >/dev/null 2>&1; then
    pass "man $program"
  else
    fail "no manual page for $program"
  fi
done
voice=$(find /usr/share/vorlin/wave -name '*.wav' | wc -l)
[ "$voice" -gt 0 ] && pass "the voice: $voice recordings in /usr/share/vorlin/wave" || fail "no installed voice"
# Every other language of the build's list in voices/LANG, as many
# recordings as English.
for language in $(sed -n 's/^set(VORLIN_LANGUAGES \(.*\))$/\1/p' CMakeLists.txt); do
  [ "$language" != en ] || continue
  count=$(find "/usr/share/vorlin/voices/$language" -name '*.wav' 2>/dev/null | wc -l)
  [ "$count" -eq "$voice" ] && pass "the $language voice: $count recordings in /usr/share/vorlin/voices/$language" ||
    fail "the $language voice: $count recordings in /usr/share/vorlin/voices/$language, not $voice"
done

echo "-- the installed panel from an empty folder"
panel=$tmp/radio
mkdir "$panel"
printf 'com=1\r\nspeed=38400\r\npower=5\r\nswr=0\r\nsmcorr=1\r\nrptof=-1000\r\ncatcom=0\r\ndebug=0\r\n' >"$panel/vor-lin.cfg"
/usr/bin/vorlin-radiosim --model KX3 --dir "$panel" --com 1 --log "$tmp/sim.log" >"$tmp/sim.out" 2>&1 &
pids+=($!)
wait_for 10 test -L "$panel/dosdevices/com1" || fail "vorlin-radiosim made no dosdevices/com1"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
wait_for 10 test -s "$tmp/display" || {
  echo "Xvfb did not start" >&2
  exit 1
}
export DISPLAY=:$(head -1 "$tmp/display")
# No sound card: each prompt takes its recording's length in silence.
export SDL_AUDIODRIVER=package-test-none

(cd "$panel" && exec strace -f -qq -e trace=openat -e signal=none -o "$tmp/trace.txt" \
  /usr/bin/vorlin --speech-log "$tmp/speech.log") >"$tmp/vorlin.out" 2>&1 &
vorlin_pid=$!
pids+=("$vorlin_pid")
if wait_for 60 said connected; then
  pass "start-up to \"connected\": $(cut -f2 "$tmp/speech.log" | grep -v '^delay$' | tr '\n' ' ')"
else
  fail "no \"connected\""
fi
if grep -q 'share/vorlin/wave/kx3.wav' "$tmp/trace.txt"; then
  pass "the prompts came from the installed voice ($(grep -o '"[^"]*kx3.wav"' "$tmp/trace.txt" | head -1))"
else
  fail "the panel did not open the installed kx3.wav"
fi
window=$(timeout 10 xdotool search --sync --name 'Orevo' | head -n 1) || true
[ -n "$window" ] && timeout 5 xdotool windowfocus --sync "$window" || true
lines=$(wc -l <"$tmp/sim.log")
xdotool key --delay 60 F1
if wait_for 20 sh -c "tail -n +$((lines + 1)) '$tmp/sim.log' | grep -qx 'PA1;'"; then
  pass "F1 reached the radio as PA1;"
else
  fail "F1 did not reach the radio"
fi
xdotool key --delay 60 q
if wait_for 30 sh -c "! kill -0 $vorlin_pid 2>/dev/null"; then
  rc=0
  wait "$vorlin_pid" || rc=$?
  [ $rc -eq 0 ] && pass "Q ended the panel with exit code 0" || fail "the panel ended with exit code $rc"
else
  fail "the panel did not end after Q"
fi
[ -s "$panel/savmem.dat" ] && pass "savmem.dat written in the working folder" || fail "no savmem.dat"

echo "-- the installed panel under a German locale"
# The same folder, without a wave/ of its own: every prompt from the
# installed German voice.
rm -f "$tmp/speech.log"
(cd "$panel" && exec env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=de_DE.UTF-8 \
  strace -f -qq -e trace=openat -e signal=none -o "$tmp/trace-de.txt" \
  /usr/bin/vorlin --speech-log "$tmp/speech.log") >"$tmp/vorlin.out" 2>&1 &
vorlin_pid=$!
pids+=("$vorlin_pid")
if wait_for 60 said connected; then
  if grep -q 'share/vorlin/voices/de/kx3.wav' "$tmp/trace-de.txt" &&
    ! grep -q 'share/vorlin/wave/[a-z0-9]*\.wav' "$tmp/trace-de.txt"; then
    pass "the prompts came from the installed German voice ($(grep -o '"[^"]*kx3.wav"' "$tmp/trace-de.txt" | head -1))"
  else
    fail "the panel under LANG=de_DE.UTF-8 did not take its prompts from /usr/share/vorlin/voices/de"
  fi
else
  fail "no \"connected\" under LANG=de_DE.UTF-8"
fi
window=$(timeout 10 xdotool search --sync --name 'Orevo' | head -n 1) || true
[ -n "$window" ] && timeout 5 xdotool windowfocus --sync "$window" || true
xdotool key --delay 60 q
wait_for 30 sh -c "! kill -0 $vorlin_pid 2>/dev/null" || fail "the German panel did not end after Q"

if [ $failed -ne 0 ]; then
  echo "package-test.sh: $failed check(s) failed"
  exit 1
fi
echo "package-test.sh: all checks passed"
