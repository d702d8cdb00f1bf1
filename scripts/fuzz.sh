#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for SECONDS
# (default 15) on a working copy of its seed corpus, with the CAT dictionary.
# Fails on the first target that crashes or breaks a checked property; the
# input that did it is left in build-fuzz/artifacts/. FUZZ_TARGETS="a b"
# runs only those targets; FUZZ_JOBS sets the build's parallel jobs (2).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-15}
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
all="fuzz_radio_keys fuzz_pass_through fuzz_memory_files fuzz_port_finder fuzz_wave_duration"
# The Linux prompt loader needs SDL2.
if pkg-config --exists sdl2 2>/dev/null; then
  all="$all fuzz_prompt_sound"
fi
targets=${FUZZ_TARGETS:-$all}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ not found (scripts/setup.sh installs it); fuzzing skipped" >&2
  exit 0
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLIN_FUZZ=ON -DVORLIN_BACKEND=none >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j"${FUZZ_JOBS:-2}" --target $targets

mkdir -p "$build/artifacts" "$build/corpus"
for target in $targets; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  # The seeds are read, the new inputs go to the working copy only.
  if ! "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
      -dict="$root/tests/fuzz/cat.dict" -artifact_prefix="$build/artifacts/$target-" \
      "$corpus" "$root/tests/fuzz/corpus/$target" >"$build/$target.log" 2>&1; then
    tail -n 60 "$build/$target.log"
    echo "fuzz.sh: $target failed; the input is in $build/artifacts/" >&2
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|DONE" "$build/$target.log" | tail -n 2
done
echo "== fuzzing passed"
