#!/usr/bin/env bash
# Makes release/windows/ for Windows users: vorlin.exe, kestrava.exe, the
# recordings in wave\, a sample vor-lin.cfg and README-Windows.txt. Copy or
# zip the folder as it is; the programs need nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
out=release/windows

bash scripts/windows-build.sh build-win | tail -1
rm -rf "$out"
mkdir -p "$out"
for exe in vorlin kestrava; do
  x86_64-w64-mingw32-strip -o "$out/$exe.exe" "build-win/$exe.exe"
done

# Text files with CR LF line ends, as Windows editors expect.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }

if [ -f prompts/make_voice.sh ]; then
  bash prompts/make_voice.sh build-win/wave >/dev/null
  mkdir "$out/wave"
  cp build-win/wave/*.wav "$out/wave/"
else
  echo "release-windows.sh: no prompts/make_voice.sh; the release has no recordings" >&2
fi
if [ -f config/vor-lin.cfg ]; then
  crlf config/vor-lin.cfg "$out/vor-lin.cfg"
else
  echo "release-windows.sh: no config/vor-lin.cfg; the release has no sample settings" >&2
fi
crlf packaging/windows/README-Windows.txt "$out/README-Windows.txt"

echo "release-windows.sh: $out holds $(find "$out" -type f | wc -l) files, $(du -sh "$out" | cut -f1):"
for file in "$out"/*; do
  if [ -f "$file" ]; then
    echo "  $(basename "$file"): $(stat -c %s "$file") bytes"
  fi
done
echo "  wave/: $(find "$out/wave" -name '*.wav' 2>/dev/null | wc -l) recordings"
