#!/usr/bin/env bash
# Installs everything the build, the tests, the voice and the demo need, on
# Debian 12 as root. Safe to run again.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "setup.sh: run as root (it installs Debian packages with apt-get)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
packages=(
  # build and unit tests
  build-essential cmake pkg-config libgtest-dev libgmock-dev clang-format
  # fuzz tests (scripts/fuzz.sh): clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # Linux backend: SDL2 window, audio and text; fonts found by fontconfig
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-liberation
  # voice generation
  espeak-ng sox
  # end-to-end tests and the headless demo
  xvfb xauth xdotool x11-apps imagemagick libhamlib-utils procps python3
  # the benchmark (scripts/bench.sh): a sound server with a null sink, system call counts
  pulseaudio strace
  # sharing the radio: a serial server and a pseudo-terminal maker for the remote
  # radio test, and the Debian package and Windows zip tools
  ser2net socat dpkg-dev file zip unzip
  # the manual pages: man renders them in the test that checks them against --help
  man-db groff-base
  # the release: lintian checks the Debian package
  lintian
  # pdftotext, to read the radios' programmer's reference when the simulator changes
  poppler-utils
  # the operator's own speech and braille (--speech, --braille): the client
  # libraries, and for their end-to-end tests a private speech-dispatcher
  # with espeak-ng and a brltty daemon with its virtual braille driver
  libspeechd-dev libbrlapi-dev speech-dispatcher speech-dispatcher-espeak-ng brltty
)
if [ "${VORLIN_WINDOWS:-1}" = "1" ]; then
  packages+=(mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 pulseaudio nsis)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
