#!/usr/bin/env bash
# Installs what is missing, builds and starts the player: ./run.sh [media...]
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=build
source scripts/setup.sh
qovra_install_packages
qovra_build
qovra_display
exec "$BUILD_DIR/src/qovra" "$@"
