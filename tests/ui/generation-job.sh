#!/usr/bin/env bash
# A FLAC generation the user can work beside and stop, in a real window on a
# virtual X display, with real key events. Half an hour of noise with nine
# gaps and a cue sheet beside it; Ctrl+O, the path, Enter, and Yes to the
# cue sheet's break points (the second after each gap); Tracks > "Track
# Files..." by keys: FLAC; Ctrl+G. While the tracks are written
# (the grids and buttons are off then, the menus are not), Alt+F must open
# the File menu on screen within 200 ms (the pixels under it are compared
# before and after the key); Esc closes it and leaves the menu bar, and Esc
# again (Tracks > "Stop Writing") ends the writing: the folder then holds only whole tracks (each
# one decodes to its end) and no hidden unfinished file.
#
#   tests/ui/generation-job.sh QUILLSTONE [SCREENSHOT.png]
#
# Exits 77 (skipped) when Xvfb, xdotool, sox, flac or ImageMagick's import
# is missing.
set -euo pipefail
app="${1:?usage: generation-job.sh QUILLSTONE [SCREENSHOT]}"
shot="${2:-}"
for tool in flac import; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
job_name=generation
. "$(dirname "$0")/x-session.sh"

# Ten 180-second stretches of noise, each ended by 2 s of silence: the gaps
# lie on seconds 178-179, 358-359, ... Long enough that two writers, each
# taking the next track the moment it is free, are still at it when the
# keys below arrive on a fast machine.
mkdir -p "$work/job"
sox -D -R -V1 -n -r 44100 -b 16 -c 2 "$work/noise.wav" synth 178 pinknoise vol 0.3
sox -D -R -V1 -n -r 44100 -b 16 -c 2 "$work/gap.wav" trim 0 2
parts=()
for _ in $(seq 10); do parts+=("$work/noise.wav" "$work/gap.wav"); done
sox -D -R -V1 "${parts[@]}" "$work/job/long side.wav"
recording="$work/job/long side.wav"
# The break points come from a cue sheet beside the recording: one on the
# second after each gap, 3:00, 6:00, ... 27:00.
{
  echo 'FILE "long side.wav" WAVE'
  echo '  TRACK 01 AUDIO'
  echo '    INDEX 01 00:00:00'
  for k in $(seq 9); do
    printf '  TRACK %02d AUDIO\n    INDEX 01 %02d:00:00\n' $((k + 1)) $((k * 3))
  done
} >"$work/job/long side.cue"

start_app
open_by_keys "$recording"
question="$(wait_window '^Load Break Points$')"
focus "$question"
key Return
wait_gone '^Load Break Points$'
sleep 1

# Tracks > Track Files... (on once a recording is loaded): the format list
# has the keyboard; Down is FLAC.
dialog="$(keys_until_shown "$main" '^Track Files$' alt+t k)"
focus "$dialog"
key Down
key Return
wait_gone '^Track Files$'
focus "$main"

# The buttons at the top left of the client area, where the File menu drops
# down over them.
under_menu() { import -window "$main" -crop 120x90+4+24 +repage ppm:- 2>/dev/null | md5sum; }
now_ms() { date +%s%3N; }

key ctrl+g
for _ in $(seq 100); do
  ls "$work/job"/.quillstone* >/dev/null 2>&1 && break
  sleep 0.05
done
# Up to three tries, the menu closed between them: the figure includes the
# screen captures' own time, which a loaded machine stretches; a window that
# does not answer fails every try.
status=1
shown=""
for try in 1 2 3; do
  before="$(under_menu)"
  start="$(now_ms)"
  xdotool key alt+f
  shown=""
  while [ $(( $(now_ms) - start )) -lt 2000 ]; do
    taken="$(now_ms)"
    if [ "$(under_menu)" != "$before" ]; then shown=$(( taken - start )); break; fi
  done
  if [ -n "$shown" ] && [ "$shown" -le 200 ]; then status=0; break; fi
  echo "try $try: the File menu was on screen after ${shown:-more than 2000} ms"
  xdotool key Escape
  sleep 0.1
  xdotool key Escape
  sleep 0.3
done
if [ $status -eq 0 ]; then
  echo "ok  the File menu was on screen within $shown ms of Alt+F, while tracks were written"
else
  echo "FAIL the File menu was not on screen within 200 ms of Alt+F in three tries"
fi
writing_before_esc="$(ls -a "$work/job" | grep -c '^\.quillstone' || true)"
# Esc closes the menu, Esc again leaves the menu bar; then Esc stops.
xdotool key Escape
sleep 0.1
xdotool key Escape
sleep 0.1
xdotool key Escape
for _ in $(seq 200); do
  ls "$work/job"/.quillstone* >/dev/null 2>&1 || break
  sleep 0.05
done
sleep 1
[ -n "$shot" ] && import -window root "$shot" || true

flacs=("$work/job"/*.flac)
whole=0
for f in "${flacs[@]}"; do
  [ -e "$f" ] || continue
  if flac -s -t "$f" 2>/dev/null; then whole=$((whole + 1)); else echo "FAIL $(basename "$f") is not whole"; status=1; fi
done
left="$(ls -a "$work/job" | grep -c '^\.quillstone' || true)"
[ "$left" -eq 0 ] || { echo "FAIL an unfinished file is left"; ls -la "$work/job"; status=1; }
if [ "$whole" -ge 10 ]; then
  echo "FAIL Esc did not stop the writing: all $whole tracks were written"
  status=1
else
  echo "ok  Esc stopped the writing: $whole of 10 tracks whole, nothing unfinished left (writing when Esc came: $writing_before_esc)"
fi
[ $status -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $status
