#!/usr/bin/env bash
# Installs what is needed, builds, and runs the demonstration program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
./build/zorbel_demo
