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
  xvfb  # the virtual X server of the tests that need a display (a pop-up menu)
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

# apt_get ARGS...: apt-get, waiting while another package manager holds its lock (a machine just
# started often runs its own updates): said once, for up to five minutes, then the usual failure.
# Its output is shown once it is done (in English, so that the lock's message is recognised).
apt_get() {
  local log status start=$SECONDS said=0
  log="$(mktemp)"
  while :; do
    status=0
    $SUDO env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=20 "$@" >"$log" 2>&1 ||
      status=$?
    if [ "$status" -ne 0 ] && [ $((SECONDS - start)) -lt 300 ] &&
       grep -q -e "Could not get lock" -e "Unable to acquire the dpkg frontend lock" "$log"; then
      [ "$said" = 1 ] || echo "Another package manager holds its lock: waiting for it (up to 5 minutes) ..."
      said=1
      sleep 5
      continue
    fi
    break
  done
  cat "$log"
  rm -f "$log"
  return "$status"
}

echo "Installing: ${missing[*]}"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
