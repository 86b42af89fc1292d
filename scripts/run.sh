#!/usr/bin/env bash
# Installs what is missing, builds what the demonstration needs, and runs it (scripts/demo.sh):
# the plug-in library in the test host against the simulated system, each in a network namespace
# of its own. Root is needed only for the packages and the namespaces; as another user both go
# through sudo. Options are passed on to scripts/demo.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
ZGL_TARGETS="zonegram-sim aax-test-host zonegram_aax demo-summary" scripts/build.sh plain
if [ "$(id -u)" -eq 0 ]; then
  exec scripts/demo.sh "$@"
fi
exec sudo scripts/demo.sh "$@"
