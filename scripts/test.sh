#!/usr/bin/env bash
# The test command: installs what is needed (Debian 12, as root), builds, and
# runs every test: unit tests, end-to-end tests on Linux, the sanitizer builds
# of the unit tests (ThreadSanitizer for the threads of the sound device and
# the operator's own speech and braille), and the Windows build with its test
# under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/setup.sh

# The programs the tests start; whatever of them still runs at the end was
# left behind by a test (see the last step).
started_by_tests='Xvfb|pulseaudio|speech-dispatcher|sd_espeak-ng|sd_generic|brltty|radiosim|rigctld|rigctl |poll_floor|/vorlin( |$)|/kestrava( |$)|vorlin\.exe|kestrava\.exe'
running_before=$(pgrep -f -- "$started_by_tests" | sort || true)

echo "== format"
bash scripts/format.sh --check

echo "== build and test (Linux)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== Debian package: built, installed, run from an empty folder, removed"
bash scripts/package-test.sh build

echo "== fuzz targets, 15 s each (clang and libFuzzer)"
bash scripts/fuzz.sh 15

echo "== sanitizer build of the unit tests"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVORLIN_SANITIZE=ON -DVORLIN_BACKEND=none
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== ThreadSanitizer build of the sound, own-speech, braille and shared-line tests"
# The threads around the sound device, speech-dispatcher and brltty, with
# their services stopped and the program ending under them, and the link
# thread that shares the radio's port with another program: a race or a use
# after free makes a test's exit code 66.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIN_SANITIZE_THREAD=ON
cmake --build build-tsan -j"$jobs" --target test_posix_sound test_posix_own_outputs test_posix_shared_line
for test in test_posix_sound test_posix_own_outputs test_posix_shared_line; do
    build-tsan/tests/posix/$test
done

if [ -x scripts/windows-test.sh ] && [ "${VORLIN_WINDOWS:-1}" = "1" ]; then
  echo "== Windows build and Wine test"
  bash scripts/windows-test.sh
fi
echo "== nothing the tests started is still running"
# Each test ends what it starts, also when it fails or times out; a process
# left behind would hold a port, a sound server or a folder that is gone.
sleep 2
left=$(comm -13 <(echo "$running_before") <(pgrep -f -- "$started_by_tests" | sort || true) | grep . || true)
if [ -n "$left" ]; then
  echo "test.sh: processes the tests started are still running:" >&2
  for pid in $left; do
    ps -o pid=,args= -p "$pid" >&2 || true
  done
  exit 1
fi
echo "== all tests passed"
