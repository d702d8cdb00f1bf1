#!/usr/bin/env bash
# The unit tests built with mingw-w64 and run under Wine: the shared code on
# the Windows C and C++ runtime. Not part of scripts/test.sh (it compiles
# every test again, a few minutes on two cores). Uses the libraries of
# build-win (scripts/windows-build.sh) and GoogleTest's sources from
# libgtest-dev; objects go to build-win/unit-tests. Exits 0 when every test
# program passed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
gtest=/usr/src/googletest/googletest
if [ ! -f "$gtest/src/gtest-all.cc" ]; then
  echo "windows-unit-tests.sh: no GoogleTest sources in $gtest (libgtest-dev)" >&2
  exit 1
fi

bash scripts/windows-build.sh build-win | tail -1
lib=$root/build-win
out=$lib/unit-tests
mkdir -p "$out"
cxx=(x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -Wall -Wextra -Wpedantic -Werror
  -I"$gtest/include" -I"$gtest" -I"$root/src" -I"$root/tests")
libs=("-Wl,--start-group")
for name in core keys controls display link speech memory finder prompts text platform; do
  libs+=("$lib/libvorlin_$name.a")
done
libs+=("-Wl,--end-group" -static)

# compile SOURCE OBJECT [FLAGS...]: only when the object is older than the source
# (for GoogleTest, which does not change).
compile() {
  local source=$1 object=$2
  shift 2
  if [ ! "$object" -nt "$source" ]; then
    "${cxx[@]}" "$@" -c "$source" -o "$object"
  fi
}
echo "-- GoogleTest and the fake platform"
compile "$gtest/src/gtest-all.cc" "$out/gtest-all.o" -Wno-error
compile "$gtest/src/gtest_main.cc" "$out/gtest_main.o"
# The fake platform follows its headers and the shared code: always rebuilt.
fakes=()
for source in tests/fake/*.cpp; do
  object=$out/fake_$(basename "$source" .cpp).o
  "${cxx[@]}" -DVORLIN_VOCABULARY_FILE="\"$root/prompts/vocabulary.tsv\"" -c "$source" -o "$object"
  fakes+=("$object")
done

echo "-- test programs"
programs=()
for source in tests/unit/test_*.cpp tests/finder/test_*.cpp; do
  program=$out/$(basename "$source" .cpp).exe
  "${cxx[@]}" "$root/$source" "${fakes[@]}" "$out/gtest-all.o" "$out/gtest_main.o" "${libs[@]}" -o "$program"
  programs+=("$program")
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorlin-wine-unit.XXXXXX")
export WINEPREFIX=$tmp/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
wine wineboot -i >/dev/null 2>&1

echo "-- running under Wine"
failed=0
mkdir "$tmp/run"
for program in "${programs[@]}"; do
  name=$(basename "$program" .exe)
  if (cd "$tmp/run" && timeout 300 wine "$program" --gtest_brief=1 >"$tmp/$name.txt" 2>&1); then
    echo "ok   $name: $(tr -d '\r' <"$tmp/$name.txt" | grep -o 'PASSED  \] .*' | sed 's/PASSED  \] //' | head -1)"
  else
    echo "FAIL $name"
    tr -d '\r' <"$tmp/$name.txt" | grep -v '^ALSA' | tail -30 | sed 's/^/     /'
    failed=$((failed + 1))
  fi
done
if [ $failed -ne 0 ]; then
  echo "windows-unit-tests.sh: $failed test program(s) failed under Wine"
  exit 1
fi
echo "windows-unit-tests.sh: ${#programs[@]} test programs passed under Wine"
