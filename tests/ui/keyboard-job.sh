#!/usr/bin/env bash
# A whole job with the keyboard only, in a real window on a virtual X
# display, with real key events: Ctrl+O, type the recording's path, Enter;
# Down to second 3; B; Left three times (-30 ms); Ctrl+G. The track files
# must equal, byte for byte, what quillstone-cli writes for the same break
# and offset.
#
#   tests/ui/keyboard-job.sh QUILLSTONE QUILLSTONE_CLI [SCREENSHOT.png]
#
# Exits 77 (skipped) when Xvfb, xdotool or sox is missing.
set -euo pipefail
app="${1:?usage: keyboard-job.sh QUILLSTONE QUILLSTONE_CLI [SCREENSHOT]}"
cli="${2:?usage: keyboard-job.sh QUILLSTONE QUILLSTONE_CLI [SCREENSHOT]}"
shot="${3:-}"
for tool in Xvfb xdotool sox; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/quillstone-keys.XXXXXX")"
app_pid=""
xvfb_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# 4 s of tone, 2 s of silence, 3 s of tone: seconds 0 to 8.
mkdir -p "$work/job" "$work/cli"
sox -D -R -V1 -n -r 44100 -b 16 -c 2 "$work/tone.wav" synth 4 sine 440 vol 0.5
sox -D -R -V1 -n -r 44100 -b 16 -c 2 "$work/gap.wav" trim 0 2
sox -D -R -V1 "$work/tone.wav" "$work/gap.wav" "$work/tone.wav" "$work/job/side a.wav" trim 0 9
recording="$work/job/side a.wav"

# A free display number.
display=""
for n in $(seq 91 140); do
  if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display"; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# Waits until a window whose name matches $1 exists; prints its id.
wait_window() {
  for _ in $(seq 300); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window named '$1' appeared" >&2
  return 1
}
key() { xdotool key --delay 60 "$@"; sleep 0.3; }
# Without a window manager nothing hands out the keyboard: give it to a window.
focus() { xdotool windowfocus --sync "$1"; sleep 0.3; }

HOME="$work" QT_QPA_PLATFORM=xcb "$app" >"$work/app.log" 2>&1 &
app_pid=$!
main="$(wait_window '^Quillstone$')"
sleep 0.5
focus "$main"

key ctrl+o
dialog="$(wait_window '^Open$')"
focus "$dialog"
xdotool type --delay 20 "$recording"
key Return
# Loaded: the seconds list has the keyboard.
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1 || break
  sleep 0.1
done
sleep 1
focus "$main"
key Down Down Down
key b
key Left Left Left
key ctrl+g
for _ in $(seq 100); do
  [ -s "$work/job/Track010.wav" ] && break
  sleep 0.1
done
sleep 1
[ -n "$shot" ] && command -v import >/dev/null && import -window root "$shot" || true

"$cli" split "$recording" --break 3 --offset 3=-30 --out "$work/cli" >/dev/null
status=0
for track in Track000.wav Track010.wav; do
  if cmp -s "$work/job/$track" "$work/cli/$track"; then
    echo "ok  $track: $(stat -c %s "$work/job/$track") bytes, equal to quillstone-cli's"
  else
    echo "FAIL $track differs from quillstone-cli's (or is missing)"
    ls -la "$work/job" "$work/cli"
    status=1
  fi
done
[ ! -e "$work/job/Track020.wav" ] || { echo "FAIL a third track was written"; status=1; }
[ $status -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $status
