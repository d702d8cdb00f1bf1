#!/usr/bin/env bash
# Cross-builds vorlin.exe and kestrava.exe for 64-bit Windows with mingw-w64,
# warnings as errors, into build-win/ (or the folder given as $1). Release at
# -O2 as on Linux: GCC 12 at -O3 reports false -Wrestrict overlaps inside
# std::string concatenation.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
jobs=${VORLIN_JOBS:-2}
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "windows-build.sh: x86_64-w64-mingw32-g++-posix not found; run scripts/setup.sh as root" >&2
  exit 1
fi
cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DVORLIN_BACKEND=win32 >/dev/null
targets=(vorlin kestrava)
if [ -f tests/win32/win32_platform_check.cpp ]; then
  targets+=(win32_platform_check)
fi
cmake --build "$build" -j"$jobs" --target "${targets[@]}"
for exe in vorlin kestrava; do
  [ -f "$build/$exe.exe" ] || { echo "windows-build.sh: $build/$exe.exe was not made" >&2; exit 1; }
done
echo "windows-build.sh: built $build/vorlin.exe and $build/kestrava.exe"
