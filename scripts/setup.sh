#!/usr/bin/env bash
# Installs what is missing of scripts/packages.txt and builds into build/.
# Usage: scripts/setup.sh [extra cmake arguments]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-packages.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEALHOST_WERROR=ON "$@"
cmake --build "$top/build" -j "$(nproc)"
