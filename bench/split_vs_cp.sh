#!/usr/bin/env bash
# Splitting one-hour and three-hour CD recordings into 12 tracks:
# quillstone-cli split against cp of the whole file, shnsplit (shntool), sox
# trims, ffmpeg's segment muxer and the bare kernel copy of the same ranges,
# all in one run; then a cold-cache scan against the page-read floor.
#
#   bench/split_vs_cp.sh QUILLSTONE_CLI KERNEL_COPY PROBE_FLOOR [RUNS] [WORK_FOLDER]
#
# KERNEL_COPY and PROBE_FLOOR are the built bench/kernel_copy.cpp and
# bench/probe_floor.cpp; the target bench_split passes all three.
#
# The recordings are generated with sox (real bytes on disk). Every tool runs
# RUNS times (default 5) on a warm page cache, the tools taking turns, with a
# sync before each run. Prints each tool's median wall and CPU time (user +
# system, children included) with their ratios to cp, and its peak resident
# memory, and checks every track of every tool byte for byte against
# quillstone's. The cold scans drop the page cache first, which needs root:
# without it they are said to be skipped. Tools that are not installed
# (shnsplit, ffmpeg) are left out and said so.
set -euo pipefail

usage="usage: split_vs_cp.sh QUILLSTONE_CLI KERNEL_COPY PROBE_FLOOR [RUNS] [WORK_FOLDER]"
cli="${1:?$usage}"
kernel_copy="${2:?$usage}"
probe_floor="${3:?$usage}"
runs="${4:-5}"
work="${5:-}"
command -v sox >/dev/null || { echo "sox is needed (scripts/setup.sh installs it)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package 'time')" >&2; exit 1; }

if [ -z "$work" ]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/quillstone-bench.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
fresh() { rm -rf "$work/out"; mkdir -p "$work/out"; sync; }

run_cp() { cp "$src" "$work/out/copy.wav"; }
run_quillstone() { "$cli" split "$src" ${breaks_opts} --out "$work/out" >/dev/null; }
run_shnsplit() { shnsplit -q -O always -f "$work/cuts.txt" -o wav -d "$work/out" "$src" >/dev/null 2>&1; }
run_sox() {
  local from=0 k=0
  for to in ${cut_list} end; do
    if [ "$to" = end ]; then sox "$src" "$work/out/sox$k.wav" trim "$from"; else sox "$src" "$work/out/sox$k.wav" trim "$from" "=$to"; fi
    from="$to"; k=$((k + 1))
  done
}
run_ffmpeg() {
  ffmpeg -nostdin -loglevel error -i "$src" -f segment -segment_times "${cut_csv}" -c copy "$work/out/ff%02d.wav"
}
run_kernel58() { "$kernel_copy" "$src" "$work/out" 58 "$step"; }
export -f run_cp run_quillstone run_shnsplit run_sox run_ffmpeg run_kernel58

# One timed run: wall seconds, CPU seconds (user + system, children included), peak KiB.
timed() {
  fresh
  /usr/bin/time -f '%e %U %S %M' -o "$work/t" bash -c "run_$1"
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/t"
}

# The audio of every track a tool wrote, in order, must equal quillstone's.
check_tracks() {
  local tool="$1" pattern
  case "$tool" in
    shnsplit) pattern="split-track*.wav" ;;
    sox) pattern="sox*.wav" ;;
    ffmpeg) pattern="ff*.wav" ;;
    *) echo "n/a"; return ;;
  esac
  fresh
  "run_$tool"
  mkdir -p "$work/ours"
  ls "$work/out"/$pattern | sort -V > "$work/list"
  local k=0 same=yes
  while read -r f; do
    local ours; ours=$(printf '%s/Track%02d0.wav' "$work/ours" "$k")
    cmp -s <(tail -c +59 "$ours") <(sox "$f" -t raw -) || same=no
    k=$((k + 1))
  done < "$work/list"
  [ "$k" -eq 12 ] || same="no ($k tracks)"
  echo "$same"
}

tools=(cp quillstone kernel58 sox)
command -v shnsplit >/dev/null && tools+=(shnsplit) || echo "shnsplit is not installed (Debian package shntool): left out" >&2
command -v ffmpeg >/dev/null && tools+=(ffmpeg) || echo "ffmpeg is not installed: left out" >&2

for hours in 1 3; do
  src="$work/hours$hours.wav"
  seconds=$((hours * 3600))
  if [ ! -s "$src" ]; then
    echo "generating a $hours-hour 44.1 kHz 16-bit stereo recording ..." >&2
    sox -D -R -V1 -n -r 44100 -b 16 -c 2 "$src" synth "$seconds" sine 440 tremolo 0.01 100 vol 0.5
  fi
  step=$((seconds / 12))
  cut_list=$(seq "$step" "$step" $((seconds - step)) | tr '\n' ' ')
  cut_csv=$(tr ' ' ',' <<<"$cut_list" | sed 's/,$//')
  breaks_opts=$(for s in $cut_list; do printf -- '--break %s ' "$s"; done)
  # shnsplit takes its cut points in minutes:seconds.frames, one a line.
  for s in $cut_list; do printf '%d:%02d.00\n' $((s / 60)) $((s % 60)); done > "$work/cuts.txt"
  export src step cut_list cut_csv breaks_opts work cli kernel_copy

  for tool in "${tools[@]}"; do "run_$tool" >/dev/null 2>&1 || true; done # warm the page cache
  declare -A wall=() cpu=() rss=()
  for _ in $(seq "$runs"); do
    for tool in "${tools[@]}"; do
      read -r w c m < <(timed "$tool")
      wall[$tool]+="$w "; cpu[$tool]+="$c "; rss[$tool]+="$m "
    done
  done
  fresh; run_quillstone; rm -rf "$work/ours"; mv "$work/out" "$work/ours"
  echo "$hours-hour recording: $(stat -c %s "$src") bytes, 12 tracks, median of $runs runs (warm cache)"
  echo "  tool           wall s  x cp    cpu s  x cp   peak MiB  tracks equal"
  for tool in "${tools[@]}"; do
    w=$(tr ' ' '\n' <<<"${wall[$tool]}" | grep . | median)
    c=$(tr ' ' '\n' <<<"${cpu[$tool]}" | grep . | median)
    m=$(tr ' ' '\n' <<<"${rss[$tool]}" | grep . | median)
    [ "$tool" = cp ] && { wcp=$w; ccp=$c; }
    eq=$(check_tracks "$tool")
    awk -v n="$tool" -v w="$w" -v c="$c" -v m="$m" -v wcp="$wcp" -v ccp="$ccp" -v eq="$eq" \
      'BEGIN { printf "  %-13s %7.2f %5.2f  %7.2f %5.2f  %8.1f  %s\n", n, w, w / wcp, c, (ccp > 0 ? c / ccp : 0), m / 1024, eq }'
  done
  rm -rf "$work/ours" "$work/out"
done

# Cold cache: the scan of the one-hour recording against reading only the
# pages it reads. Which pages those are depends on the audio (a quiet second
# is judged by a window of probes over five pages): a warm scan under strace
# lists them, when strace is installed; else the floor is one page a second.
src="$work/hours1.wav"
if [ "$(id -u)" -eq 0 ] && [ -w /proc/sys/vm/drop_caches ]; then
  cold() { sync; echo 3 > /proc/sys/vm/drop_caches; /usr/bin/time -f '%e' -o "$work/t" "$@" >/dev/null; cat "$work/t"; }
  pages=()
  if command -v strace >/dev/null; then
    strace -f -qq -e trace=pread64,preadv2 -o "$work/reads" "$cli" scan "$src" >/dev/null
    # preadv2(fd, [...], 1, OFFSET, flags) = n and pread64(fd, ..., n, OFFSET) = n
    # on the recording's descriptor, the first file the scan opens after the libraries.
    sed -nE 's/.*preadv2\([0-9]+, .*\], 1, ([0-9]+), .*\) = [1-9][0-9]*$/\1/p; s/.*pread64\([0-9]+, .*, [0-9]+, ([0-9]+)\) = [1-9][0-9]*$/\1/p' \
      "$work/reads" | awk '{ print int($1 / 4096) * 4096 }' | sort -un > "$work/pages"
    pages=("$work/pages")
    echo "the scan reads $(wc -l < "$work/pages") distinct pages of $(($(stat -c %s "$src") / 4096))"
  fi
  scans=""; floors=""
  for _ in $(seq "$runs"); do
    scans+="$(cold "$cli" scan "$src") "
    floors+="$(cold "$probe_floor" "$src" "${pages[@]}") "
  done
  s=$(tr ' ' '\n' <<<"$scans" | grep . | median)
  f=$(tr ' ' '\n' <<<"$floors" | grep . | median)
  awk -v s="$s" -v f="$f" 'BEGIN { printf "cold scan of one hour: %.2f s; its pages alone: %.2f s (x %.2f)\n", s, f, s / f }'
else
  echo "cold scan: skipped (dropping the page cache needs root)"
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
