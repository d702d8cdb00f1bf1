#!/usr/bin/env bash
# Makes the prompt recordings: make_voice.sh OUTDIR [TABLE]
#
# Reads the vocabulary table (default: vocabulary.tsv beside this script) and
# writes one OUTDIR/<file>.wav for each row, spoken by espeak-ng and finished
# by sox: leading and trailing silence trimmed so that digits and units queue
# into one phrase, a short common tail between words, one peak level, 16-bit
# mono PCM at 22050 Hz so the player needs no conversion between prompts.
#
# Quick when nothing changed: OUTDIR/.made/<file> records what each recording
# was made from, and a recording whose record still matches its row is left
# alone. So a file replaced by a human recording is kept until its row (or the
# settings below) change. Recordings this script made for rows that are gone
# are removed; other files in OUTDIR are not touched.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 OUTDIR [TABLE]" >&2
  exit 2
fi
out=$1
table=${2:-$(dirname "$0")/vocabulary.tsv}

voice=${VORLIN_VOICE:-en-us}
speed=${VORLIN_VOICE_SPEED:-190}
rate=22050
# Level below which the start and end of a recording count as silence; the
# tail is the gap that separates words in a phrase ("1 4 point 0 7 4").
threshold=-45d
tail=0.03
peak=-1
settings="v4 voice=$voice speed=$speed rate=$rate threshold=$threshold tail=$tail peak=$peak"

for tool in espeak-ng sox; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$0: $tool is not installed (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done
if [ ! -r "$table" ]; then
  echo "$0: cannot read the table $table" >&2
  exit 1
fi

mkdir -p "$out/.made"
work=$(mktemp -d "${TMPDIR:-/tmp}/vorlin-voice.XXXXXX")
trap 'rm -rf "$work"' EXIT

declare -A wanted=()
made=0
kept=0
lineNumber=0
while IFS= read -r line || [ -n "$line" ]; do
  lineNumber=$((lineNumber + 1))
  line=${line%$'\r'}
  if [ -z "$line" ] || [ "${line:0:1}" = "#" ]; then
    continue
  fi
  file=${line%%$'\t'*}
  words=${line#*$'\t'}
  # An optional third column says how the voice is to say the words when its
  # own reading of them is wrong (espeak-ng's phonemes in [[ ]]); the second
  # column stays the words, as speech and braille give them.
  said=$words
  if [[ "$words" == *$'\t'* ]]; then
    said=${words#*$'\t'}
    words=${words%%$'\t'*}
  fi
  if [ "$file" = "$line" ] || [ -z "$words" ] || [ -z "$said" ] || [[ "$said" == *$'\t'* ]] ||
    ! [[ "$file" =~ ^[a-z0-9._-]+\.wav$ ]]; then
    echo "$table:$lineNumber: expected a lower-case file name ending in .wav, one tab, the words" \
      "(and optionally one tab and how the voice says them)" >&2
    exit 1
  fi
  if [ -n "${wanted[$file]:-}" ]; then
    echo "$table:$lineNumber: $file is listed twice" >&2
    exit 1
  fi
  wanted[$file]=1

  record="$settings|$said"
  stored=
  if [ -f "$out/.made/$file" ]; then
    IFS= read -r -d '' stored <"$out/.made/$file" || true
  fi
  if [ -s "$out/$file" ] && [ "$stored" = "$record" ]; then
    kept=$((kept + 1))
    continue
  fi

  if [[ "$words" == "@silence "* ]]; then
    ms=${words#@silence }
    if ! [[ "$ms" =~ ^[0-9]+$ ]] || [ "$ms" -eq 0 ]; then
      echo "$table:$lineNumber: @silence needs a length in milliseconds" >&2
      exit 1
    fi
    sox -D -r "$rate" -c 1 -n -r "$rate" -c 1 -b 16 -e signed-integer "$work/$file" \
      trim 0s "$((rate * ms / 1000))s"
  else
    printf '%s\n' "$said" >"$work/words.txt"
    espeak-ng -v "$voice" -s "$speed" -f "$work/words.txt" -w "$work/spoken.wav"
    sox -D "$work/spoken.wav" -r "$rate" -c 1 -b 16 -e signed-integer "$work/$file" \
      silence 1 0.005 "$threshold" reverse silence 1 0.005 "$threshold" reverse \
      gain -n "$peak" pad 0 "$tail"
  fi
  # Replace in one step, so a player never meets a half-written file.
  mv -f "$work/$file" "$out/$file"
  printf '%s' "$record" >"$out/.made/$file"
  made=$((made + 1))
done <"$table"

removed=0
for stamp in "$out/.made/"*; do
  [ -e "$stamp" ] || continue
  file=${stamp##*/}
  if [ -z "${wanted[$file]:-}" ]; then
    rm -f "$out/$file" "$stamp"
    removed=$((removed + 1))
  fi
done

echo "voice: ${#wanted[@]} recordings in $out ($made made, $kept up to date, $removed removed)"
