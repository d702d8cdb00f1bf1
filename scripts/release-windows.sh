#!/usr/bin/env bash
# Makes release/windows/ for Windows users: vorlin.exe, kestrava.exe, the
# recordings in wave\ (English) and voices\LANG\ (every other language of
# VORLIN_LANGUAGES in CMakeLists.txt), a sample vor-lin.cfg, README-Windows.txt and the
# licence (LICENSE.txt), and the
# same folder as release/vorlin-<version>-windows-x64.zip, which unzips to
# the folder vorlin-<version>, and as the installer
# release/vorlin-<version>-windows-x64-setup.exe (packaging/windows/vorlin.nsi).
# The programs need nothing else.
# VORLIN_WIN_BUILD names another build folder than build-win.
set -euo pipefail
cd "$(dirname "$0")/.."
out=release/windows
build=${VORLIN_WIN_BUILD:-build-win}
version=$(sed -n 's/^#define VORLIN_VERSION "\(.*\)"$/\1/p' src/core/version.h)
[ -n "$version" ] || {
  echo "release-windows.sh: no VORLIN_VERSION in src/core/version.h" >&2
  exit 1
}
for tool in zip makensis; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "release-windows.sh: $tool is not installed (scripts/setup.sh installs it)" >&2
    exit 1
  }
done

bash scripts/windows-build.sh "$build" | tail -1
rm -rf "$out"
mkdir -p "$out"
for exe in vorlin kestrava; do
  x86_64-w64-mingw32-strip -o "$out/$exe.exe" "$build/$exe.exe"
done

# Text files with CR LF line ends, as Windows editors expect.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }

if [ -f prompts/make_voice.sh ]; then
  bash prompts/make_voice.sh "$build/wave" >/dev/null
  mkdir "$out/wave"
  cp "$build"/wave/*.wav "$out/wave/"
  # The other languages, each with the espeak-ng voice of its code, as the
  # Linux build makes them (prompts/CMakeLists.txt).
  for language in $(sed -n 's/^set(VORLIN_LANGUAGES \(.*\))$/\1/p' CMakeLists.txt); do
    [ "$language" != en ] || continue
    VORLIN_VOICE=$language bash prompts/make_voice.sh "$build/voices/$language" \
      "prompts/vocabulary.$language.tsv" >/dev/null
    mkdir -p "$out/voices/$language"
    cp "$build/voices/$language"/*.wav "$out/voices/$language/"
  done
else
  echo "release-windows.sh: no prompts/make_voice.sh; the release has no recordings" >&2
fi
if [ -f config/vor-lin.cfg ]; then
  crlf config/vor-lin.cfg "$out/vor-lin.cfg"
else
  echo "release-windows.sh: no config/vor-lin.cfg; the release has no sample settings" >&2
fi
crlf packaging/windows/README-Windows.txt "$out/README-Windows.txt"
# The licence, as LICENSE.txt so that Windows opens it with a text editor.
crlf LICENSE "$out/LICENSE.txt"

echo "release-windows.sh: $out holds $(find "$out" -type f | wc -l) files, $(du -sh "$out" | cut -f1):"
for file in "$out"/*; do
  if [ -f "$file" ]; then
    echo "  $(basename "$file"): $(stat -c %s "$file") bytes"
  fi
done
echo "  wave/: $(find "$out/wave" -name '*.wav' 2>/dev/null | wc -l) recordings"
for folder in "$out"/voices/*/; do
  [ -d "$folder" ] || continue
  echo "  voices/$(basename "$folder")/: $(find "$folder" -name '*.wav' | wc -l) recordings"
done

# The zip: one folder named for the version, the same files; -X leaves out
# the Unix owners and extra time stamps Windows has no use for.
zip_name=vorlin-$version-windows-x64.zip
stage=$(mktemp -d release/.zip.XXXXXX)
cp -r "$out" "$stage/vorlin-$version"
rm -f "release/$zip_name"
(cd "$stage" && zip -qrX9 "../$zip_name" "vorlin-$version")
rm -rf "$stage"
echo "release-windows.sh: release/$zip_name, $(stat -c %s "release/$zip_name") bytes"

# The installer, from the same folder. makensis works in the script's folder,
# so the paths it is given are full ones.
setup_name=vorlin-$version-windows-x64-setup.exe
rm -f "release/$setup_name"
makensis -V2 -DVERSION="$version" -DRELEASE="$(pwd)/$out" -DOUTFILE="$(pwd)/release/$setup_name" \
  packaging/windows/vorlin.nsi
echo "release-windows.sh: release/$setup_name, $(stat -c %s "release/$setup_name") bytes"
