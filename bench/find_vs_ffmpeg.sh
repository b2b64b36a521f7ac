#!/usr/bin/env bash
# Finding the tracks of a one-hour CD recording (12 tracks of 297 s of noise
# music, 3 s near-silent gaps): quillstone-cli find (the analysis pass and
# the finder) against ffmpeg's silencedetect on the same file and against
# reading it (cat FILE > /dev/null), all in one run.
#
#   bench/find_vs_ffmpeg.sh QUILLSTONE_CLI [RUNS] [WORK_FOLDER]
#
# Warm page cache; the tools take turns, RUNS rounds (default 5); prints each
# one's median wall and CPU time with the ratios, the peak resident memory of
# find on a 10-minute and on the one-hour recording, and checks that find's
# cuts lie in the gaps ffmpeg reports.
set -euo pipefail

usage="usage: find_vs_ffmpeg.sh QUILLSTONE_CLI [RUNS] [WORK_FOLDER]"
cli="${1:?$usage}"
runs="${2:-5}"
work="${3:-}"
for tool in sox ffmpeg; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (Debian package '$tool')" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package 'time')" >&2; exit 1; }

if [ -z "$work" ]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/quillstone-find.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
src="$work/hour.wav"
short="$work/ten-minutes.wav"
if [ ! -s "$src" ]; then
  echo "generating a one-hour 44.1 kHz 16-bit stereo recording ..." >&2
  sox -D -R -V1 -n -r 44100 -b 16 -c 2 "$work/t.wav" synth 297 pinknoise vol 0.3 tremolo 0.5 40
  sox -D -R -V1 -n -r 44100 -b 16 -c 2 "$work/g.wav" synth 3 whitenoise vol 0.001
  parts=()
  for _ in $(seq 12); do parts+=("$work/t.wav" "$work/g.wav"); done
  sox -D -R -V1 "${parts[@]}" "$src"
  rm -f "$work/t.wav" "$work/g.wav"
fi
[ -s "$short" ] || sox -D -R -V1 "$src" "$short" trim 0 600

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
run_cat() { cat "$src" >/dev/null; }
run_quillstone() { "$cli" find "$src" >/dev/null; }
run_ffmpeg() { ffmpeg -nostdin -hide_banner -loglevel info -i "$src" -af silencedetect=n=-50dB:d=1.5 -f null - 2>/dev/null; }
export -f run_cat run_quillstone run_ffmpeg
export cli src

timed() {
  /usr/bin/time -f '%e %U %S' -o "$work/t" bash -c "run_$1"
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/t"
}

tools=(cat quillstone ffmpeg)
for tool in "${tools[@]}"; do "run_$tool" >/dev/null 2>&1 || true; done # warm the page cache
declare -A wall cpu
for _ in $(seq "$runs"); do
  for tool in "${tools[@]}"; do
    read -r w c < <(timed "$tool")
    wall[$tool]+="$w "
    cpu[$tool]+="$c "
  done
done
for tool in "${tools[@]}"; do
  wall[$tool]=$(tr ' ' '\n' <<<"${wall[$tool]}" | grep . | median)
  cpu[$tool]=$(tr ' ' '\n' <<<"${cpu[$tool]}" | grep . | median)
done

# Every cut of find lies inside a gap that silencedetect found.
cuts=$("$cli" find "$src" | cut -f1)
gaps=$(ffmpeg -nostdin -nostats -hide_banner -i "$src" -af silencedetect=n=-50dB:d=1.5 -f null - 2>&1 |
  sed -n 's/.*silence_start: \([0-9.]*\).*/start \1/p; s/.*silence_end: \([0-9.]*\).*/end \1/p' | awk '$1 == "start" { s = $2 } $1 == "end" { print s, $2 }')
inside=0
total=0
for c in $cuts; do
  total=$((total + 1))
  if awk -v c="$c" '{ if (c >= $1 && c <= $2) found = 1 } END { exit !found }' <<<"$gaps"; then inside=$((inside + 1)); fi
done

peak_kb() { /usr/bin/time -f '%M' -o "$work/rss" "$cli" find "$1" >/dev/null; cat "$work/rss"; }
rss_short=$(peak_kb "$short")
rss_hour=$(peak_kb "$src")

echo "one-hour recording: $(stat -c %s "$src") bytes, median of $runs runs (warm cache)"
echo "  tool           wall s  x cat  x ffmpeg   cpu s"
for tool in "${tools[@]}"; do
  awk -v name="$tool" -v w="${wall[$tool]}" -v c="${cpu[$tool]}" -v wc="${wall[cat]}" -v wf="${wall[ffmpeg]}" \
    'BEGIN { printf "  %-13s %7.2f %6.2f %8.2f %7.2f\n", name, w, w / wc, w / wf, c }'
done
echo "  cuts of find inside silencedetect's gaps: $inside of $total"
echo "peak RSS of quillstone-cli find: ${rss_short} KiB (10 minutes), ${rss_hour} KiB (one hour)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
