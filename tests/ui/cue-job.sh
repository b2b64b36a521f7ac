#!/usr/bin/env bash
# Break points beside the recording, with the keyboard only, in a real window
# on a virtual X display, with real key events. "side b.wav" has "side b.cue"
# beside it, cutting at 5 s. Ctrl+O, type the recording's path, Enter: the
# window offers the cue sheet's break points, and "y" takes them. Down to
# second 7, B: one break point more. Ctrl+Q: the window asks whether to save
# the break points as side b.cue, and "s" saves them. The program ends, and
# side b.cue holds both cuts, with the titles it came with.
#
#   tests/ui/cue-job.sh QUILLSTONE
#
# Exits 77 (skipped) when Xvfb, xdotool or sox is missing.
set -euo pipefail
app="${1:?usage: cue-job.sh QUILLSTONE}"
job_name=cue
. "$(dirname "$0")/x-session.sh"

# 4 s of tone, 2 s of silence, 3 s of tone: seconds 0 to 8.
mkdir -p "$work/job"
sox -D -R -V1 -n -r 44100 -b 16 -c 2 "$work/tone.wav" synth 4 sine 440 vol 0.5
sox -D -R -V1 -n -r 44100 -b 16 -c 2 "$work/gap.wav" trim 0 2
sox -D -R -V1 "$work/tone.wav" "$work/gap.wav" "$work/tone.wav" "$work/job/side b.wav" trim 0 9
recording="$work/job/side b.wav"
cat >"$work/job/side b.cue" <<'CUE'
TITLE "Side B"
FILE "side b.wav" WAVE
  TRACK 01 AUDIO
    TITLE "First"
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    TITLE "Second"
    INDEX 01 00:05:00
CUE

start_app
open_by_keys "$recording"
offer="$(wait_window '^Load Break Points$')"
keys_until_gone "$offer" '^Load Break Points$' y
sleep 0.5
focus "$main"
key Down Down Down Down Down Down Down
key b
question="$(keys_until_shown "$main" '^Save Break Points$' ctrl+q)"
keys_until_gone "$question" '^Save Break Points$' s

# Saved and closed: the program ends by itself.
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
status=0
if kill -0 "$app_pid" 2>/dev/null; then
  echo "FAIL the window did not close"
  status=1
else
  wait "$app_pid" || { echo "FAIL the program ended with status $?"; status=1; }
  app_pid=""
fi

expected='TITLE "Side B"
FILE "side b.wav" WAVE
  TRACK 01 AUDIO
    TITLE "First"
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    TITLE "Second"
    INDEX 01 00:05:00
  TRACK 03 AUDIO
    INDEX 01 00:07:00'
if [ "$(cat "$work/job/side b.cue")" = "$expected" ]; then
  echo "ok  side b.cue holds the loaded cut at 5 s and the new one at 7 s"
else
  echo "FAIL side b.cue is not as expected:"
  cat "$work/job/side b.cue"
  cat "$work/app.log"
  status=1
fi
[ $status -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $status
