#!/usr/bin/env bash
# The application's memory over rounds of the administrator's screens (screen_rounds_bench), from
# the release build, against a localbase with the demo school started for the run in a process of
# its own and stopped afterwards.
#
#   bench/screen_rounds.sh [-n ROUNDS] [--no-build] [--x11] [benchmark options...]
#
# Offscreen by default; --x11 runs the application on an Xvfb of 1366 × 768 instead, as a desktop
# runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=20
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

data=$(mktemp -d)
chmod 755 "$data"
cleanup() {
  scripts/localbase stop --data "$data" >/dev/null 2>&1 || true
  rm -rf "$data"
}
trap cleanup EXIT

port=
for candidate in $(seq 55400 55499); do
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done
[ -n "$port" ] || { echo "screen_rounds: no free port" >&2; exit 1; }

export WIRAMANI_DEMO_PASSWORD=bench-demo-password
env_lines=$(scripts/localbase start --data "$data" --listen "127.0.0.1:$port" --seed 2>"$data/start.log") \
  || { cat "$data/start.log" >&2; exit 1; }
WIRAMANI_SUPABASE_URL=$(sed -n 's/^LOCALBASE_URL=//p' <<<"$env_lines")
WIRAMANI_SUPABASE_ANON_KEY=$(sed -n 's/^LOCALBASE_ANON_KEY=//p' <<<"$env_lines")
export WIRAMANI_SUPABASE_URL WIRAMANI_SUPABASE_ANON_KEY

export SCREEN_ROUNDS=$rounds
if [ "$x11" = 1 ]; then
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1366x768x24" build/release/bench/screen_rounds_bench "$@"
else
  QT_QPA_PLATFORM=offscreen build/release/bench/screen_rounds_bench "$@"
fi
