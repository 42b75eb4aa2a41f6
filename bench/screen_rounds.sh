#!/usr/bin/env bash
# The application's memory over rounds of every role's screens (screen_rounds_bench), from
# the release build, against a localbase with the demo school started for the run in a process of
# its own and stopped afterwards (bench/demo_localbase.sh).
#
#   bench/screen_rounds.sh [-n ROUNDS] [--no-build] [--x11] [benchmark options...]
#
# Offscreen by default; --x11 runs the application on an Xvfb of 1366 × 768 instead, as a desktop
# runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=5
build=1
x11=0
while [ $# -gt 0 ]; do
  case "$1" in
    -n) rounds="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    --x11) x11=1; shift ;;
    *) break ;;
  esac
done

if [ "$build" = 1 ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target screen_rounds_bench localbase >/dev/null
fi

export SCREEN_ROUNDS=$rounds
if [ "$x11" = 1 ]; then
  exec bench/demo_localbase.sh --x11 build/release/bench/screen_rounds_bench "$@"
fi
exec bench/demo_localbase.sh build/release/bench/screen_rounds_bench "$@"
