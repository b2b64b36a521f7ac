# Sourced by the jobs that drive the real window on a virtual X display with
# real key events (keyboard-job.sh, cue-job.sh, generation-job.sh,
# shortcuts-job.sh): checks the tools (exit 77, skipped, when one is
# missing), makes the folder $work, starts Xvfb ($screen_size, 1024x768
# unless set) on a display of its own choosing (so jobs run side by side
# never share one), and gives the helpers below. Everything it started goes at exit.
#
#   job_name=NAME; . x-session.sh

for tool in Xvfb xdotool sox; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/quillstone-${job_name:-job}.XXXXXX")"
app_pid=""
xvfb_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb takes the first free display and writes its number to fd 9.
Xvfb -displayfd 9 -screen 0 "${screen_size:-1024x768}x24" -nolisten tcp 9>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# Waits up to $2 seconds (30 unless given) until a window whose name matches
# $1 is shown; prints its id.
wait_window() {
  for _ in $(seq $((${2:-30} * 10))); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  [ -n "${2:-}" ] || echo "no window named '$1' appeared" >&2
  return 1
}
# Waits up to $2 seconds (10 unless given) until no window whose name
# matches $1 is shown.
wait_gone() {
  for _ in $(seq $((${2:-10} * 10))); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  [ -n "${2:-}" ] || echo "the window named '$1' stayed" >&2
  return 1
}
key() { xdotool key --delay 60 "$@"; sleep 0.3; }
# Without a window manager nothing hands out the keyboard: give it to a window.
focus() { xdotool windowfocus --sync "$1"; sleep 0.3; }
# A key that arrives before a busy window can take it is lost, not queued:
# these give window $1 the keyboard and press the keys again (three times at
# most) until a window named $2 appears (printing its id), or goes.
keys_until_shown() {
  local target="$1" name="$2"
  shift 2
  for _ in 1 2 3; do
    focus "$target"
    key "$@"
    wait_window "$name" 5 && return 0
  done
  echo "no window named '$name' appeared" >&2
  return 1
}
keys_until_gone() {
  local target="$1" name="$2"
  shift 2
  for _ in 1 2 3; do
    focus "$target"
    key "$@"
    wait_gone "$name" 5 && return 0
  done
  echo "the window named '$name' stayed" >&2
  return 1
}
# Starts the program ($app) with $work as its home and waits for its
# window: sets app_pid, and main to the window's id.
start_app() {
  HOME="$work" QT_QPA_PLATFORM=xcb "$app" >"$work/app.log" 2>&1 &
  app_pid=$!
  main="$(wait_window '^Quillstone$')"
  sleep 0.5
}
# File > "Open" by keys: Ctrl+O, the path $1 typed, Enter.
open_by_keys() {
  local dialog
  dialog="$(keys_until_shown "$main" '^Open$' ctrl+o)"
  focus "$dialog"
  xdotool type --delay 20 "$1"
  key Return
}
