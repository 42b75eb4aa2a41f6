#!/usr/bin/env bash
# Start-up time of the application against the smallest Qt window, both from the release build:
# the time from launch until the window is mapped on an X server, polled with xwininfo. Each
# round starts the minimal window and the application once each, in alternating order, on an
# Xvfb of its own (a free display); the medians and their ratio are printed at the end.
#
#   bench/startup.sh [-n ROUNDS] [--no-build] [--app PATH]
#
# --app measures another build of the application (a copy kept from before a change, say) against
# the same minimal window.
#
# The application gets an unreachable backend (http://127.0.0.1:9 unless WIRAMANI_SUPABASE_URL is
# set): its window must show without waiting for the backend, the credential store or D-Bus.
# Settings go to a throw-away home so that no saved state of a real run is read. With
# STARTUP_KEEP=1 the work folder (the programs' logs, every measurement) is kept and named.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=15
build=1
app=build/release/src/wiramani
while [ $# -gt 0 ]; do
  case "$1" in
    -n) rounds="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    --app) app="$2"; shift 2 ;;
    *) echo "usage: $0 [-n ROUNDS] [--no-build] [--app PATH]" >&2; exit 2 ;;
  esac
done

if [ "$build" = 1 ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target wiramani minimal_window >/dev/null
fi
minimal=build/release/bench/minimal_window
for binary in "$app" "$minimal"; do
  [ -x "$binary" ] || { echo "startup: $binary is missing (build the release preset)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  [ -n "${STARTUP_KEEP:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT

# An Xvfb on the first display number that no server holds.
display=
for n in $(seq 90 189); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then display=":$n"; break; fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    [ -n "$display" ] && break
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
done
[ -n "$display" ] || { echo "startup: no Xvfb could be started" >&2; exit 1; }

mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache"
export DISPLAY="$display" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export WIRAMANI_SUPABASE_URL="${WIRAMANI_SUPABASE_URL:-http://127.0.0.1:9}"
export WIRAMANI_SUPABASE_ANON_KEY="${WIRAMANI_SUPABASE_ANON_KEY:-startup-bench}"

now_ns() { date +%s%N; }

# Milliseconds from launching $1 until a window titled $2 is viewable; the program is ended after.
measure() {
  local binary="$1" title="$2" start end pid
  start=$(now_ns)
  "$binary" >>"$work/$(basename "$binary").log" 2>&1 &
  pid=$!
  until xwininfo -display "$display" -name "$title" 2>/dev/null | grep -q 'Map State: IsViewable'; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "startup: $binary exited before its window showed (see its log below)" >&2
      tail -20 "$work/$(basename "$binary").log" >&2
      kill -0 "$xvfb_pid" 2>/dev/null || echo "startup: the X server ended: $(cat "$work/xvfb.log")" >&2
      exit 1
    fi
    sleep 0.005
  done
  end=$(now_ns)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# One unmeasured start of each fills the page cache.
measure "$minimal" "Minimal Qt window" >/dev/null
measure "$app" "Wiramani Mobile" >/dev/null

: >"$work/minimal.ms"
: >"$work/app.ms"
for round in $(seq "$rounds"); do
  if [ $((round % 2)) = 1 ]; then
    measure "$minimal" "Minimal Qt window" >>"$work/minimal.ms"
    measure "$app" "Wiramani Mobile" >>"$work/app.ms"
  else
    measure "$app" "Wiramani Mobile" >>"$work/app.ms"
    measure "$minimal" "Minimal Qt window" >>"$work/minimal.ms"
  fi
done

minimal_ms=$(median <"$work/minimal.ms")
app_ms=$(median <"$work/app.ms")
echo "rounds: $rounds on Xvfb $display"
echo "minimal window: median ${minimal_ms} ms (all: $(sort -n "$work/minimal.ms" | tr '\n' ' '))"
echo "wiramani:       median ${app_ms} ms (all: $(sort -n "$work/app.ms" | tr '\n' ' '))"
awk -v a="$app_ms" -v m="$minimal_ms" 'BEGIN { printf "ratio: %.2fx the minimal window\n", a / m }'
