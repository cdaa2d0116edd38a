#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: ./test.sh [ctest arguments...]
# SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${SANITIZE:-0}" = 1 ]; then
    BUILD_DIR=build-asan
    CMAKE_EXTRA="-DQOVRA_SANITIZE=ON -DQOVRA_BUILD_BENCH=OFF"
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
    BUILD_DIR=build
fi
source scripts/setup.sh
qovra_install_packages
qovra_build
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" "$@"
