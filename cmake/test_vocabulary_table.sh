#!/usr/bin/env bash
# The build check of the vocabulary tables: a language's table that lacks a
# row of the English one, has one more, names one twice, leaves one without
# words or changes the pause stops the generation with the row named; a table
# with every row passes and is built in.
#   test_vocabulary_table.sh CMAKE ENGLISH-TABLE
set -uo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 CMAKE ENGLISH-TABLE" >&2
  exit 2
fi
cmake=$1
english=$2
script=$(cd "$(dirname "$0")" && pwd)/vocabulary_table.cmake
work=$(mktemp -d "${TMPDIR:-/tmp}/vorlin-tables.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$english" "$work/vocabulary.tsv"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Each case: a name, a sed program that makes the "xx" table from the English
# one, and the words the build's message must hold (empty: it must pass).
cases=(
  "every row|p|"
  "a row missing|/^mhz\\.wav\t/d;p|missing: mhz.wav (English: megahertz)"
  "a row more|p;\$a extra.wav\tone more|not in the English table: extra.wav"
  "a row twice|p;/^khz\\.wav\t/p|khz.wav is listed twice"
  "a row without words|s/^watts\\.wav\t.*/watts.wav\t /;p|watts.wav has no words"
  "a voice column|s/^split\\.wav\t.*/split.wav\tSplit\t[[spl'It]]/;p|"
  "another pause|s/^delay\\.wav\t.*/delay.wav\t@silence 200/;p|delay.wav must say \"@silence 100\""
)
for row in "${cases[@]}"; do
  IFS='|' read -r name program expected <<<"$row"
  sed -n "$program" "$english" >"$work/vocabulary.xx.tsv"
  rm -f "$work/table.cpp"
  if message=$("$cmake" "-DLANGUAGES=en xx" "-DPROMPTS=$work" "-DOUTPUT=$work/table.cpp" -P "$script" 2>&1); then
    if [ -n "$expected" ]; then
      fail "$name: the table was accepted"
    elif ! grep -q '{"xx", kVocabularyRows_xx}' "$work/table.cpp"; then
      fail "$name: the table is not built in"
    elif grep -q '\[\[' "$work/table.cpp"; then
      fail "$name: the voice's own notation reached the words: $(grep -F '[[' "$work/table.cpp")"
    fi
  elif [ -z "$expected" ]; then
    fail "$name: refused: $message"
  elif [[ "$message" != *"$expected"* ]]; then
    fail "$name: the message does not say \"$expected\": $message"
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "vocabulary tables: every case as expected"
