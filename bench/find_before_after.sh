#!/usr/bin/env bash
# The finder's proposals before and after a change, on the same recordings:
# real music sides (when a folder of them is given) and generated recordings
# of every sample layout the program reads, each with several settings.
#
#   bench/find_before_after.sh CLI_BEFORE CLI_AFTER WORK_FOLDER [MUSIC_FOLDER]
#
# Prints one line per recording and setting that differs, then the count of
# runs compared; exits 1 when any differs.
set -euo pipefail
usage="usage: find_before_after.sh CLI_BEFORE CLI_AFTER WORK_FOLDER [MUSIC_FOLDER]"
before="${1:?$usage}"
after="${2:?$usage}"
work="${3:?$usage}"
music="${4:-}"
mkdir -p "$work"

# Generated layouts: tones and noise with gaps, a DC offset, clipped float.
make() {
  local name="$1"; shift
  [ -s "$work/$name.wav" ] && return
  sox -D -R -V1 -n "$@" "$work/$name.wav" synth 40 pinknoise vol 0.3 : synth 2.5 whitenoise vol 0.0005 : \
    synth 35 sine 300-900 vol 0.4 : synth 3 sine 50 vol 0.0003 : synth 50 pinknoise tremolo 0.3 60 vol 0.2 : \
    synth 1.2 whitenoise vol 0.001 : synth 45 square 220 vol 0.6
}
make u8mono -r 22050 -b 8 -e unsigned -c 1
make s16mono8k -r 8000 -b 16 -c 1
make s16stereo -r 44100 -b 16 -c 2
make s24stereo96k -r 96000 -b 24 -c 2
make s32stereo -r 48000 -b 32 -c 2
make f32stereo -r 44100 -b 32 -e floating-point -c 2
make f64mono -r 32000 -b 64 -e floating-point -c 1
make s16six -r 48000 -b 16 -c 6
make s16odd -r 44101 -b 16 -c 2

files=("$work"/*.wav)
[ -n "$music" ] && files+=("$music"/*.wav)
settings=("" "--preset tape" "--preset live" "--tracks 5" "--tracks 40 --min-track 5" "--threshold -45" "--min-gap 0.5 --min-track 10")
runs=0; differ=0
for f in "${files[@]}"; do
  for s in "${settings[@]}"; do
    # shellcheck disable=SC2086
    a=$("$before" find "$f" $s 2>&1 || true)
    # shellcheck disable=SC2086
    b=$("$after" find "$f" $s 2>&1 || true)
    runs=$((runs + 1))
    if [ "$a" != "$b" ]; then
      differ=$((differ + 1))
      echo "differs: $(basename "$f") $s"
      diff <(echo "$a") <(echo "$b") | head -6 || true
    fi
  done
done
echo "$runs runs compared, $differ differ"
[ "$differ" -eq 0 ]
