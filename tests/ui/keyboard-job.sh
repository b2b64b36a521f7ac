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
job_name=keys
. "$(dirname "$0")/x-session.sh"

# 4 s of tone, 2 s of silence, 3 s of tone: seconds 0 to 8.
mkdir -p "$work/job" "$work/cli"
sox -D -R -V1 -n -r 44100 -b 16 -c 2 "$work/tone.wav" synth 4 sine 440 vol 0.5
sox -D -R -V1 -n -r 44100 -b 16 -c 2 "$work/gap.wav" trim 0 2
sox -D -R -V1 "$work/tone.wav" "$work/gap.wav" "$work/tone.wav" "$work/job/side a.wav" trim 0 9
recording="$work/job/side a.wav"

start_app
open_by_keys "$recording"
# Loaded: the seconds list has the keyboard.
wait_gone '^Open$'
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
