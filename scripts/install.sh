#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need. Safe to run again:
# it asks apt only for what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache clang-format lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libusb-1.0-0-dev umockdev
  clang llvm libclang-rt-14-dev
  ffmpeg
  hyperfine
  libc6 libc-bin
  libjson-c-dev libpaho-mqtt-dev libcrypt-dev libcgicc-dev libnfc-dev libcjson-dev
  iproute2 mosquitto mosquitto-clients lighttpd curl wget openssl tar
  libspdlog-dev libcpp-httplib-dev nlohmann-json3-dev libcurl4-openssl-dev
  wrk stress-ng libboost-dev strace
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install: installing ${missing[*]}"
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
