#!/usr/bin/env bash
# The Windows programs' own speech under Wine, with the port finder (a
# console program that speaks and needs no radio):
#   --speech nvda with a stand-in controller client DLL beside the program
#     (tests/win32/nvda_stand_in.c, which records every call): the words go
#     out as one synchronous speakSsml phrase and as a braille message;
#   --speech nvda without the DLL, and --speech sapi (Wine has no working
#     voice): one line on standard error and the recordings speak, with the
#     speech log unchanged.
#   bash tests/win32/own_speech_wine.sh BUILD-WIN     (after scripts/windows-build.sh BUILD-WIN)
set -euo pipefail
build=$(realpath "${1:?usage: own_speech_wine.sh BUILD-WIN}")
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$build/kestrava.exe" ] || { echo "own_speech_wine.sh: $build/kestrava.exe missing" >&2; exit 1; }
tmp=$(mktemp -d /tmp/vorlin-own-speech-wine.XXXXXX)
export WINEPREFIX=${WINEPREFIX:-$tmp/prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's server of the prefix writes into it until it ends by itself.
trap 'wineserver -w 2>/dev/null || true; rm -rf "$tmp"' EXIT
if [ ! -d "$WINEPREFIX" ]; then
    wine wineboot -i >/dev/null 2>&1
fi
# No radio: the port finder says its banner, tries the ports Wine has and
# says "radio not found".
rm -f "$WINEPREFIX"/dosdevices/com*
fail() {
    echo "own_speech_wine: $*" >&2
    exit 1
}
# Without a radio the port finder ends with exit status 3.
expect_no_radio() {
    local rc=0
    "$@" || rc=$?
    [ "$rc" -eq 3 ] || fail "kestrava without a radio ended with $rc, not 3"
}
# The speech log names every prompt as the recordings play them.
check_log() {
    local words
    words=$(cut -f2 "$1" | grep -vx delay | tr '\n' ' ')
    [ "$words" = "kstv 1 point 0 ksts fcps rnf " ] || fail "$2 speech log: $(cat "$1")"
}

mkdir "$tmp/nvda" "$tmp/bare"
cp "$build/kestrava.exe" "$tmp/nvda/"
cp "$build/kestrava.exe" "$tmp/bare/"
x86_64-w64-mingw32-gcc -shared -O2 -Wall -Werror -Wl,--kill-at -o "$tmp/nvda/nvdaControllerClient.dll" \
    "$here/nvda_stand_in.c"

# A copy of the DLL in the working folder must not be loaded: only the
# program's own folder counts.
mkdir "$tmp/work"
cp "$tmp/nvda/nvdaControllerClient.dll" "$tmp/work/"
expect_no_radio sh -c 'cd "$1" && wine kestrava.exe --speech nvda --speech-log log.txt </dev/null >out.txt 2>&1' _ "$tmp/nvda"
check_log "$tmp/nvda/log.txt" "--speech nvda"
# The words before the first wait are one synchronous phrase (0: not
# asynchronous), also shown in braille; the last phrase is the result.
grep -q '^speakSsml 0 <speak>Kestrava version one point zero searching for the radio. Press Q to stop. scanning serial ports' \
    "$tmp/nvda/nvda_calls.txt" || fail "no synchronous phrase: $(cat "$tmp/nvda/nvda_calls.txt")"
grep -q '^brailleMessage Kestrava version 1.0 searching for the radio. Press Q to stop. scanning serial ports' \
    "$tmp/nvda/nvda_calls.txt" || fail "no braille message: $(cat "$tmp/nvda/nvda_calls.txt")"
grep -q 'radio not found</speak>$' "$tmp/nvda/nvda_calls.txt" || fail "no result phrase: $(cat "$tmp/nvda/nvda_calls.txt")"
grep -q 'recordings' "$tmp/nvda/out.txt" && fail "fell back with the DLL present: $(cat "$tmp/nvda/out.txt")"

for speech in nvda sapi; do
    expect_no_radio sh -c 'cd "$1" && wine "$2" --speech "$3" --speech-log log.txt </dev/null >out.txt 2>&1' _ \
        "$tmp/work" "$tmp/bare/kestrava.exe" "$speech"
    [ "$(grep -c 'recordings' "$tmp/work/out.txt")" = 1 ] || fail "--speech $speech: $(cat "$tmp/work/out.txt")"
    check_log "$tmp/work/log.txt" "--speech $speech"
done
[ ! -e "$tmp/work/nvda_calls.txt" ] || fail "the DLL of the working folder was loaded"
echo "own_speech_wine: PASS"
