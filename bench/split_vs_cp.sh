#!/usr/bin/env bash
# Splitting a one-hour CD recording into 12 tracks: quillstone-cli split against
# the same cuts made with sox (trim), and against plain cp of the whole file.
#
#   bench/split_vs_cp.sh QUILLSTONE_CLI KERNEL_COPY [RUNS] [WORK_FOLDER]
#
# KERNEL_COPY is the built bench/kernel_copy.cpp; the target bench_split passes
# both programs.
#
# The recording is generated with sox (real bytes on disk, not a sparse file).
# Every tool runs RUNS times (default 5) on a warm page cache, with a sync
# before each run so that earlier output being flushed does not count against
# the next tool. Prints each tool's median wall time and CPU time (user +
# system) with their ratios to cp, and the peak resident memory of
# quillstone-cli on a 10-minute and on the one-hour recording (it must not grow
# with the file). On a busy machine trust the CPU column over the wall one.
set -euo pipefail

usage="usage: split_vs_cp.sh QUILLSTONE_CLI KERNEL_COPY [RUNS] [WORK_FOLDER]"
cli="${1:?$usage}"
kernel_copy="${2:?$usage}"
runs="${3:-5}"
work="${4:-}"
command -v sox >/dev/null || { echo "sox is needed (scripts/setup.sh installs it)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package 'time')" >&2; exit 1; }

if [ -z "$work" ]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/quillstone-bench.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
src="$work/hour.wav"
short="$work/ten-minutes.wav"

if [ ! -s "$src" ]; then
  echo "generating a one-hour 44.1 kHz 16-bit stereo recording ..." >&2
  # A tone with quiet stretches, so the silence scan has both kinds of second.
  sox -n -r 44100 -b 16 -c 2 "$src" synth 3600 sine 440 tremolo 0.01 100 vol 0.5
fi
[ -s "$short" ] || sox "$src" "$short" trim 0 600

breaks=()
for s in $(seq 300 300 3300); do breaks+=(--break "$s"); done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
fresh() { rm -rf "$work/out"; mkdir -p "$work/out"; sync; }

run_cp() { cp "$src" "$work/out/copy.wav"; }
run_quillstone() { "$cli" split "$src" "${breaks[@]}" --out "$work/out" >/dev/null; }
run_sox() {
  local from=0 k=0
  for to in $(seq 300 300 3300) end; do
    if [ "$to" = end ]; then
      sox "$src" "$work/out/sox$k.wav" trim "$from"
    else
      sox "$src" "$work/out/sox$k.wav" trim "$from" "=$to"
    fi
    from="$to"; k=$((k + 1))
  done
}
# The floor for the copy alone (bench/kernel_copy.cpp): the kernel copying the
# same ranges with nothing else, the audio at byte 58 of each file as in a
# track file ("kernel58"), and at the source's own offset ("kernelaligned").
# Their difference is what the 58-byte header's alignment costs any copy.
run_kernel58() { "$kernel_copy" "$src" "$work/out" 58 300; }
run_kernelaligned() { "$kernel_copy" "$src" "$work/out" aligned 300; }
export -f run_cp run_quillstone run_sox run_kernel58 run_kernelaligned
export cli kernel_copy src work
export breaks_text="${breaks[*]}"

# One timed run: wall seconds and CPU seconds (user + system, children included).
timed() {
  fresh
  /usr/bin/time -f '%e %U %S' -o "$work/t" bash -c "breaks=(\$breaks_text); run_$1"
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/t"
}

tools=(cp quillstone sox kernel58 kernelaligned)
for tool in "${tools[@]}"; do "run_$tool" >/dev/null 2>&1 || true; done # warm the page cache
declare -A wall cpu
# Rounds interleave the tools, so a busy machine weighs on all of them alike.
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

# The cuts agree: quillstone's first and last tracks hold the bytes sox cut.
fresh
run_quillstone
run_sox
same=yes
for pair in "Track000.wav sox0.wav" "Track110.wav sox11.wav"; do
  set -- $pair
  cmp -s <(tail -c +59 "$work/out/$1") <(sox "$work/out/$2" -t raw -) || same=no
done

peak_kb() { fresh; /usr/bin/time -f '%M' -o "$work/rss" "$cli" split "$1" --break 300 --out "$work/out" >/dev/null; cat "$work/rss"; }
rss_short=$(peak_kb "$short")
rss_hour=$(peak_kb "$src")
rm -rf "$work/out"

bytes=$(stat -c %s "$src")
echo "one-hour recording: $bytes bytes, 12 tracks, median of $runs runs (warm cache)"
echo "  tool           wall s  x cp    cpu s  x cp"
for tool in "${tools[@]}"; do
  awk -v name="$tool" -v w="${wall[$tool]}" -v c="${cpu[$tool]}" -v wcp="${wall[cp]}" -v ccp="${cpu[cp]}" \
    'BEGIN { printf "  %-13s %7.2f %5.2f  %7.2f %5.2f\n", name, w, w / wcp, c, (ccp > 0 ? c / ccp : 0) }'
done
echo "  track bytes equal to sox's cuts: $same"
echo "peak RSS of quillstone-cli split: ${rss_short} KiB (10 minutes), ${rss_hour} KiB (one hour)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
