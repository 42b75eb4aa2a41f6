#!/usr/bin/env bash
# The first frame, the data in view and the memory of the demo school's slowest screens
# (screen_open_bench), from the release build, against a localbase with the demo school
# (bench/demo_localbase.sh).
#
#   bench/screen_open.sh [--no-build] [--x11] [benchmark options...]
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
x11=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build=0; shift ;;
    --x11) x11=(--x11); shift ;;
    *) break ;;
  esac
done

if [ "$build" = 1 ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target screen_open_bench localbase >/dev/null
fi
exec bench/demo_localbase.sh "${x11[@]}" build/release/bench/screen_open_bench "$@"
