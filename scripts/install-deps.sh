#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds and tests with. Idempotent: does nothing when
# everything is already installed. Runs apt-get as root (directly, or through sudo).
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libspdlog-dev libfmt-dev juce-modules-source
  libmsgpack-cxx-dev  # only for the benchmarks beside msgpack-c (header-only)
  fonts-dejavu-core iproute2 clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
