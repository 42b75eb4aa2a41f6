#!/usr/bin/env bash
# Runs one benchmark of the release build against a localbase with the demo school, started for the
# run in a process of its own (so only the application's time and memory are measured) and stopped
# afterwards. The benchmark finds the endpoint in WIRAMANI_SUPABASE_URL / WIRAMANI_SUPABASE_ANON_KEY
# and the demo accounts' password in WIRAMANI_DEMO_PASSWORD.
#
#   bench/demo_localbase.sh [--x11] BENCH_BINARY [benchmark options...]
#
# Offscreen by default; --x11 runs the application on an Xvfb of 1366 × 768 instead, as a desktop
# runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

x11=0
if [ "${1:-}" = --x11 ]; then
  x11=1
  shift
fi
binary=$1
shift

data=$(mktemp -d)
chmod 755 "$data"
cleanup() {
  scripts/localbase stop --data "$data" >/dev/null 2>&1 || true
  rm -rf "$data"
}
trap cleanup EXIT

# Free loopback ports for the server and its database (the database's is kept where
# scripts/localbase looks for it), away from the default ones other runs may hold.
free_port() {
  local candidate
  for _ in $(seq 200); do
    candidate=$((20000 + RANDOM % 12000)) # below the ephemeral range
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then echo "$candidate"; return; fi
  done
  echo "demo_localbase: no free port" >&2
  return 1
}
port=$(free_port)
mkdir -p "$data/pg"
free_port >"$data/pg/port"

export WIRAMANI_DEMO_PASSWORD=bench-demo-password
env_lines=$(scripts/localbase start --data "$data" --listen "127.0.0.1:$port" --seed 2>"$data/start.log") \
  || { cat "$data/start.log" >&2; exit 1; }
WIRAMANI_SUPABASE_URL=$(sed -n 's/^LOCALBASE_URL=//p' <<<"$env_lines")
WIRAMANI_SUPABASE_ANON_KEY=$(sed -n 's/^LOCALBASE_ANON_KEY=//p' <<<"$env_lines")
export WIRAMANI_SUPABASE_URL WIRAMANI_SUPABASE_ANON_KEY

if [ "$x11" = 1 ]; then
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1366x768x24" "$binary" "$@"
else
  QT_QPA_PLATFORM=offscreen "$binary" "$@"
fi
