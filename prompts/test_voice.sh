#!/usr/bin/env bash
# Makes the recordings into an empty folder and checks them, then checks that
# a second run changes nothing, that a missing recording is made again, that a
# recording replaced by hand is kept, and that a row taken out of the table
# takes its recording with it:
#   test_voice.sh TABLE COUNT
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 TABLE COUNT" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
table=$1
count=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vorlin-voice-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
out=$work/wave
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
fingerprint() { (cd "$out" && stat -c '%n %s %Y %i' -- *.wav | sort); }

# A fresh folder: every recording made, all of the agreed format.
"$here/make_voice.sh" "$out" "$table" || fail "make_voice.sh failed on an empty folder"
"$here/check_voice.sh" "$table" "$out" "$count" || fail "the fresh folder does not match the table"

# Up to date: nothing is made again.
before=$(fingerprint)
report=$("$here/make_voice.sh" "$out" "$table") || fail "second run failed"
[ "$before" = "$(fingerprint)" ] || fail "a second run rewrote recordings"
[[ "$report" == *"(0 made, $count up to date, 0 removed)"* ]] || fail "second run reported: $report"

# A deleted recording is made again; the others stay as they were.
rm "$out/mhz.wav"
report=$("$here/make_voice.sh" "$out" "$table") || fail "run after deleting mhz.wav failed"
[ -s "$out/mhz.wav" ] || fail "mhz.wav was not made again"
[[ "$report" == *"(1 made,"* ]] || fail "run after deleting mhz.wav reported: $report"

# A human recording put in place of a generated one is kept.
sox -n -r 22050 -c 1 -b 16 -e signed-integer "$out/point.wav" synth 0.2 sine 440
human=$(md5sum <"$out/point.wav")
"$here/make_voice.sh" "$out" "$table" >/dev/null || fail "run after replacing point.wav failed"
[ "$human" = "$(md5sum <"$out/point.wav")" ] || fail "the replaced point.wav was overwritten"

# A row removed from the table removes the recording made for it; a file the
# script did not make is left alone.
grep -v $'^watts\\.wav\t' "$table" >"$work/smaller.tsv"
touch "$out/notes.txt"
"$here/make_voice.sh" "$out" "$work/smaller.tsv" >/dev/null || fail "run with a smaller table failed"
[ ! -e "$out/watts.wav" ] || fail "watts.wav stayed after its row was removed"
[ -e "$out/notes.txt" ] || fail "a file the script did not make was removed"

# A malformed row stops the script with its line number.
printf 'Upper.WAV\tupper\n' >"$work/bad.tsv"
if message=$("$here/make_voice.sh" "$work/bad-out" "$work/bad.tsv" 2>&1); then
  fail "a table with an upper-case file name was accepted"
elif [[ "$message" != *"bad.tsv:1:"* ]]; then
  fail "the error does not name the line: $message"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "voice generation: all checks passed"
