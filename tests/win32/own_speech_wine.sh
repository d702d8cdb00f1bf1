#!/usr/bin/env bash
# The Windows programs' own speech under Wine, with the port finder (a
# console program that speaks and needs no radio):
#   --speech nvda with a stand-in controller client DLL beside the program
#     (tests/win32/nvda_stand_in.c, which records every call): the words go
#     out as one synchronous speakSsml phrase and as a braille message;
#   --speech nvda without the DLL, and --speech sapi (Wine has no working
#     voice): one line on standard error and the recordings speak, with the
#     speech log unchanged;
#   an NVDA that stops answering "is it running" (the recordings speak after
#     the start's 5 s limit) or braille messages (the speech goes on), and a
#     SAPI voice whose creation never answers (tests/win32/sapi_voice_hangs.c
#     registered as the voice's server): the program still ends by itself.
#   bash tests/win32/own_speech_wine.sh BUILD-WIN     (after scripts/windows-build.sh BUILD-WIN)
set -euo pipefail
build=$(realpath "${1:?usage: own_speech_wine.sh BUILD-WIN}")
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$build/kestrava.exe" ] || { echo "own_speech_wine.sh: $build/kestrava.exe missing" >&2; exit 1; }
tmp=$(mktemp -d /tmp/vorlin-own-speech-wine.XXXXXX)
export WINEPREFIX=${WINEPREFIX:-$tmp/prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's server of the prefix writes into it until it ends; a program left
# hanging by a failed check is ended with it.
trap 'wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; rm -rf "$tmp"' EXIT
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

# run_limited DIR SPEECH [NAME=VALUE]: the kestrava.exe of DIR run there,
# with one more variable in its environment, ended after 60 s (a hang);
# sets took to its seconds.
run_limited() {
    local began=$SECONDS
    expect_no_radio sh -c 'cd "$1" && env $3 timeout 60 wine kestrava.exe --speech "$2" --speech-log log.txt \
        </dev/null >out.txt 2>&1' _ "$1" "$2" "${3:-}"
    took=$((SECONDS - began))
}
# lines FILE: the file without carriage returns.
lines() { tr -d '\r' <"$1"; }

rm -f "$tmp/nvda/nvda_calls.txt"
run_limited "$tmp/nvda" nvda NVDA_STAND_IN_HANGS=testIfRunning
lines "$tmp/nvda/out.txt" | grep -qx 'kestrava: NVDA: no answer within 5000 ms; speaking with the recordings' ||
    fail "NVDA not answering \"is it running\": $(cat "$tmp/nvda/out.txt")"
check_log "$tmp/nvda/log.txt" "NVDA not answering \"is it running\""
[ "$took" -lt 25 ] || fail "NVDA not answering \"is it running\": kestrava took $took s"

rm -f "$tmp/nvda/nvda_calls.txt"
run_limited "$tmp/nvda" nvda NVDA_STAND_IN_HANGS=brailleMessage
grep -q 'recordings' "$tmp/nvda/out.txt" && fail "a braille message that hangs stopped the speech: $(cat "$tmp/nvda/out.txt")"
grep -q 'radio not found</speak>$' "$tmp/nvda/nvda_calls.txt" ||
    fail "no result phrase beside a braille message that hangs: $(cat "$tmp/nvda/nvda_calls.txt")"
check_log "$tmp/nvda/log.txt" "NVDA not answering braille messages"
[ "$took" -lt 25 ] || fail "NVDA not answering braille messages: kestrava took $took s"

# SAPI's voice class served by a DLL that never answers.
x86_64-w64-mingw32-gcc -shared -O2 -Wall -Werror -Wl,--kill-at -o "$tmp/sapi_voice_hangs.dll" \
    "$here/sapi_voice_hangs.c"
server='HKLM\Software\Classes\CLSID\{96749377-3391-11D2-9EE3-00C04F797396}\InprocServer32'
wine reg add "$server" /ve /d "$(winepath -w "$tmp/sapi_voice_hangs.dll")" /f >/dev/null 2>&1
wine reg add "$server" /v ThreadingModel /d Both /f >/dev/null 2>&1
run_limited "$tmp/bare" sapi
lines "$tmp/bare/out.txt" | grep -qx 'kestrava: SAPI: no answer within 5000 ms; speaking with the recordings' ||
    fail "a SAPI voice whose creation hangs: $(cat "$tmp/bare/out.txt")"
check_log "$tmp/bare/log.txt" "a SAPI voice whose creation hangs"
[ "$took" -lt 25 ] || fail "a SAPI voice whose creation hangs: kestrava took $took s"
echo "own_speech_wine: PASS"
