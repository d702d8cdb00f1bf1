#!/usr/bin/env bash
# Makes the recordings into an empty folder and checks them, then checks that
# a second run changes nothing, that a missing recording is made again, that a
# recording replaced by hand is kept, that a row taken out of the table
# takes its recording with it, and that another language's voice makes the
# recordings anew:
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

# The voice is part of what a recording was made from: the same rows made
# again with another language's voice (the build makes voices/LANG so) are
# all made anew, and sound different.
printf '1.wav\tone\nmhz.wav\tmegahertz\ndelay.wav\t@silence 100\n' >"$work/small.tsv"
"$here/make_voice.sh" "$work/lang" "$work/small.tsv" >/dev/null || fail "the small table failed"
english=$(md5sum <"$work/lang/mhz.wav")
report=$(VORLIN_VOICE=de "$here/make_voice.sh" "$work/lang" "$work/small.tsv") ||
  fail "the small table failed with the German voice"
[[ "$report" == *"(3 made, 0 up to date, 0 removed)"* ]] || fail "a change of voice reported: $report"
[ "$english" != "$(md5sum <"$work/lang/mhz.wav")" ] || fail "mhz.wav is the same in the German voice"

# A third column is what the voice says: the recording is the one its words
# alone would make, and the second column (speech and braille) plays no part.
printf 'spot.wav\tSpot\t[[sp'"'"'Ot]]\n' >"$work/said.tsv"
printf 'spot.wav\t[[sp'"'"'Ot]]\n' >"$work/phonemes.tsv"
"$here/make_voice.sh" "$work/said" "$work/said.tsv" >/dev/null || fail "a row with a third column failed"
"$here/make_voice.sh" "$work/phonemes" "$work/phonemes.tsv" >/dev/null || fail "a row in phonemes failed"
cmp -s "$work/said/spot.wav" "$work/phonemes/spot.wav" || fail "the third column was not what the voice said"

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
