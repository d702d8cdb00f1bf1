#!/usr/bin/env bash
# Checks a folder of prompt recordings against the vocabulary table:
#   check_voice.sh TABLE DIR COUNT
# DIR must hold exactly the recordings the table names (COUNT of them, no
# more, no fewer), each a non-empty 16-bit signed mono PCM WAV at 22050 Hz,
# and each "@silence N" row a silence of exactly N milliseconds.
set -uo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 TABLE DIR COUNT" >&2
  exit 2
fi
table=$1
dir=$2
count=$3
rate=22050
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

declare -A rows=()
declare -A silence=()
while IFS= read -r line || [ -n "$line" ]; do
  line=${line%$'\r'}
  if [ -z "$line" ] || [ "${line:0:1}" = "#" ]; then
    continue
  fi
  file=${line%%$'\t'*}
  words=${line#*$'\t'}
  rows[$file]=1
  if [[ "$words" == "@silence "* ]]; then
    silence[$file]=${words#@silence }
  fi
done <"$table"

if [ "${#rows[@]}" -ne "$count" ]; then
  fail "the table names ${#rows[@]} recordings, expected $count"
fi

shopt -s nullglob
found=0
for path in "$dir"/*; do
  name=${path##*/}
  if [ -z "${rows[$name]:-}" ]; then
    fail "$name is in $dir but not in the table"
    continue
  fi
  found=$((found + 1))
  # A RIFF header, then one soxi call a file, whose summary names channels,
  # rate, precision, length in samples and encoding.
  magic=
  LC_ALL=C read -r -n 4 magic <"$path" || true
  if [ "$magic" != RIFF ] || ! info=$(soxi "$path" 2>/dev/null); then
    fail "$name is not a WAV file"
    continue
  fi
  channels='' sampleRate='' bits='' encoding='' samples=''
  while IFS= read -r row; do
    case $row in
      Channels*) channels=${row##*: } ;;
      "Sample Rate"*) sampleRate=${row##*: } ;;
      Precision*) bits=${row##*: } bits=${bits%-bit} ;;
      "Sample Encoding"*) encoding=${row##*: } encoding=${encoding#16-bit } ;;
      Duration*) [[ $row =~ =\ *([0-9]+)\ samples ]] && samples=${BASH_REMATCH[1]} ;;
    esac
  done <<<"$info"
  if [ "$channels" != 1 ] || [ "$sampleRate" != "$rate" ] || [ "$bits" != 16 ] ||
    [ "$encoding" != "Signed Integer PCM" ]; then
    fail "$name is $channels channel(s), $sampleRate Hz, $bits-bit $encoding; expected mono $rate Hz 16-bit Signed Integer PCM"
  fi
  if [ "${samples:-0}" -le 0 ]; then
    fail "$name has no samples"
  fi
  if [ -n "${silence[$name]:-}" ]; then
    expected=$((rate * silence[$name] / 1000))
    if [ "$samples" != "$expected" ]; then
      fail "$name has $samples samples, expected $expected (${silence[$name]} ms)"
    fi
    if [ "$(sox "$path" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')" != "0.000000" ]; then
      fail "$name is not silent"
    fi
  fi
done
for name in "${!rows[@]}"; do
  if [ ! -f "$dir/$name" ]; then
    fail "$name is missing from $dir"
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures problem(s) in $dir" >&2
  exit 1
fi
echo "$dir: $found recordings, all as the table names them"
