#!/usr/bin/env bash
# Splitting CD recordings with quillstone-cli split, side by side in one run
# with cp of the whole file (as it is, and followed by sync of the copy: the
# split syncs every track before naming it) and with the bare copy floor of
# the same ranges (kernel_copy.cpp: the kernel copying each range to byte 58
# of its own file the cheaper way, and syncing it, with as many threads as the
# split uses), for three cases: one hour in 12 tracks, three hours in 12
# tracks, three hours in one track. Then a cold-cache scan against the
# page-read floor.
#
#   bench/split_vs_cp.sh QUILLSTONE_CLI KERNEL_COPY PROBE_FLOOR [ROUNDS] [WORK_FOLDER]
#
# KERNEL_COPY and PROBE_FLOOR are the built bench/kernel_copy.cpp and
# bench/probe_floor.cpp; the target bench_split passes all three. The
# recordings are generated with sox into WORK_FOLDER (a temporary folder
# unless given; they are kept there for the next run) and need about 2.6 GB,
# the copies up to 2 GB more.
#
# Paired rounds on a warm page cache: each round runs every tool once, in
# turn, with a sync before each run; ratios are taken within a round, so a
# burst of load elsewhere moves both sides of a ratio. Prints, for each tool,
# the median wall and CPU time (user + system, children included) with the
# lowest and highest, and the median of each round's ratio with its lowest and
# highest. The split's tracks are checked byte for byte against the floor's.
# QS_BENCH_OTHERS=1 adds sox, shnsplit and ffmpeg (where installed) to the
# one-hour case, their tracks checked against quillstone's.
set -euo pipefail

usage="usage: split_vs_cp.sh QUILLSTONE_CLI KERNEL_COPY PROBE_FLOOR [ROUNDS] [WORK_FOLDER]"
cli="${1:?$usage}"
kernel_copy="${2:?$usage}"
probe_floor="${3:?$usage}"
rounds="${4:-5}"
work="${5:-}"
command -v sox >/dev/null || { echo "sox is needed (scripts/setup.sh installs it)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package 'time')" >&2; exit 1; }

if [ -z "$work" ]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/quillstone-bench.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
echo "load before: $(uptime)"

# Median, lowest and highest of numbers given one a line: "median lo hi".
stats() { sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%s %s %s\n", m, v[1], v[NR] }'; }
fresh() { rm -rf "$work/out"; mkdir -p "$work/out"; sync; }

run_cp() { cp "$src" "$work/out/copy.wav"; }
run_cpsync() { cp "$src" "$work/out/copy.wav" && sync "$work/out/copy.wav"; }
run_quillstone() { "$cli" split "$src" ${breaks_opts} --out "$work/out" >/dev/null; }
run_floor() { "$kernel_copy" "$src" "$work/out" 58 "$step" 2; }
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
export -f run_cp run_cpsync run_quillstone run_floor run_shnsplit run_sox run_ffmpeg

# One timed run: wall seconds, CPU seconds (user + system, children included).
timed() {
  fresh
  /usr/bin/time -f '%e %U %S' -o "$work/t" bash -c "run_$1"
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$work/t"
}

# The split's tracks hold, after their headers, the bytes the floor copied.
check_floor() {
  fresh; run_floor; rm -rf "$work/floor"; mv "$work/out" "$work/floor"
  fresh; run_quillstone
  local k=0 same=yes
  for f in $(ls "$work/out"/Track*.wav | sort -V); do
    cmp -s <(tail -c +59 "$f") <(tail -c +59 "$work/floor/kernel$k.wav") || same=no
    k=$((k + 1))
  done
  rm -rf "$work/floor"
  echo "$same ($k tracks)"
}

# The audio of every track another tool wrote, in order, equals quillstone's.
check_other() {
  local tool="$1" pattern
  case "$tool" in
    shnsplit) pattern="split-track*.wav" ;;
    sox) pattern="sox*.wav" ;;
    ffmpeg) pattern="ff*.wav" ;;
  esac
  fresh; run_quillstone; rm -rf "$work/ours"; mv "$work/out" "$work/ours"
  fresh; "run_$tool"
  local k=0 same=yes
  for f in $(ls "$work/out"/$pattern | sort -V); do
    cmp -s <(tail -c +59 "$(printf '%s/Track%02d0.wav' "$work/ours" "$k")") <(sox "$f" -t raw -) || same=no
    k=$((k + 1))
  done
  rm -rf "$work/ours"
  echo "$same ($k tracks)"
}

bench_case() {
  local title="$1" hours="$2" tracks="$3"
  src="$work/hours$hours.wav"
  local seconds=$((hours * 3600))
  if [ ! -s "$src" ]; then
    echo "generating a $hours-hour 44.1 kHz 16-bit stereo recording ..." >&2
    sox -D -R -V1 -n -r 44100 -b 16 -c 2 "$src" synth "$seconds" sine 440 tremolo 0.01 100 vol 0.5
  fi
  step=$((seconds / tracks))
  cut_list=""
  if [ "$tracks" -gt 1 ]; then cut_list=$(seq "$step" "$step" $((seconds - step)) | tr '\n' ' '); fi
  cut_csv=$(tr ' ' ',' <<<"$cut_list" | sed 's/,$//')
  breaks_opts=$(for s in $cut_list; do printf -- '--break %s ' "$s"; done)
  for s in $cut_list; do printf '%d:%02d.00\n' $((s / 60)) $((s % 60)); done > "$work/cuts.txt"
  export src step cut_list cut_csv breaks_opts work cli kernel_copy

  local tools=(cp cpsync quillstone floor)
  if [ "${QS_BENCH_OTHERS:-0}" = 1 ] && [ "$hours" = 1 ] && [ "$tracks" = 12 ]; then
    tools+=(sox)
    command -v shnsplit >/dev/null && tools+=(shnsplit) || echo "shnsplit is not installed (Debian package shntool): left out" >&2
    command -v ffmpeg >/dev/null && tools+=(ffmpeg) || echo "ffmpeg is not installed: left out" >&2
  fi
  for tool in "${tools[@]}"; do fresh; "run_$tool" >/dev/null 2>&1 || true; done # warm the page cache
  declare -A wall=() cpu=()
  local ratios_wall="" ratios_cpu=""
  declare -A rw=() rc=()
  for _ in $(seq "$rounds"); do
    declare -A w=() c=()
    for tool in "${tools[@]}"; do
      read -r w[$tool] c[$tool] < <(timed "$tool")
      wall[$tool]+="${w[$tool]} "; cpu[$tool]+="${c[$tool]} "
    done
    for ref in cp cpsync floor; do
      rw[$ref]+="$(awk -v a="${w[quillstone]}" -v b="${w[$ref]}" 'BEGIN { printf "%.4f", a / b }') "
      rc[$ref]+="$(awk -v a="${c[quillstone]}" -v b="${c[$ref]}" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }') "
    done
  done
  echo
  echo "$title: $(stat -c %s "$src") bytes, $rounds paired rounds (warm cache); median [lowest - highest]"
  printf "  %-11s %-24s %-24s\n" tool "wall s" "cpu s"
  for tool in "${tools[@]}"; do
    read -r wm wl wh < <(tr ' ' '\n' <<<"${wall[$tool]}" | grep . | stats)
    read -r cm cl ch < <(tr ' ' '\n' <<<"${cpu[$tool]}" | grep . | stats)
    printf "  %-11s %6.2f [%6.2f - %6.2f]   %6.2f [%6.2f - %6.2f]\n" "$tool" "$wm" "$wl" "$wh" "$cm" "$cl" "$ch"
  done
  for ref in cp cpsync floor; do
    read -r wm wl wh < <(tr ' ' '\n' <<<"${rw[$ref]}" | grep . | stats)
    read -r cm cl ch < <(tr ' ' '\n' <<<"${rc[$ref]}" | grep . | stats)
    printf "  quillstone / %-7s wall x %.2f [%.2f - %.2f]  cpu x %.2f [%.2f - %.2f]\n" "$ref" "$wm" "$wl" "$wh" "$cm" "$cl" "$ch"
  done
  echo "  tracks equal to the floor's ranges: $(check_floor)"
  for tool in "${tools[@]}"; do
    case "$tool" in sox|shnsplit|ffmpeg) echo "  $tool tracks equal to quillstone's: $(check_other "$tool")" ;; esac
  done
  rm -rf "$work/out"
}

bench_case "one hour in 12 tracks" 1 12
bench_case "three hours in 12 tracks" 3 12
bench_case "three hours in one track" 3 1

# Cold cache: the scan of the one-hour recording against reading only the
# pages it reads. Which pages those are depends on the audio (a quiet second
# is judged by a window of probes over five pages): a warm scan under strace
# lists them, when strace is installed; else the floor is one page a second.
src="$work/hours1.wav"
echo
if [ "$(id -u)" -eq 0 ] && [ -w /proc/sys/vm/drop_caches ]; then
  cold() { sync; echo 3 > /proc/sys/vm/drop_caches; /usr/bin/time -f '%e' -o "$work/t" "$@" >/dev/null; cat "$work/t"; }
  pages=()
  if command -v strace >/dev/null; then
    strace -f -qq -e trace=pread64,preadv2 -o "$work/reads" "$cli" scan "$src" >/dev/null
    # preadv2(fd, [...], 1, OFFSET, flags) = n and pread64(fd, ..., n, OFFSET) = n
    # on the recording's descriptor, the first file the scan opens after the
    # libraries. The page of an offset in 64-bit shell arithmetic: awk's print
    # would write offsets past 2^31 in exponent form.
    sed -nE 's/.*preadv2\([0-9]+, .*\], 1, ([0-9]+), .*\) = [1-9][0-9]*$/\1/p; s/.*pread64\([0-9]+, .*, [0-9]+, ([0-9]+)\) = [1-9][0-9]*$/\1/p' \
      "$work/reads" | while read -r offset; do echo $((offset / 4096 * 4096)); done | sort -un > "$work/pages"
    pages=("$work/pages")
    echo "the scan reads $(wc -l < "$work/pages") distinct pages of $(($(stat -c %s "$src") / 4096))"
  fi
  scans=""; floors=""
  for _ in $(seq "$rounds"); do
    scans+="$(cold "$cli" scan "$src") "
    floors+="$(cold "$probe_floor" "$src" "${pages[@]}") "
  done
  read -r s _ _ < <(tr ' ' '\n' <<<"$scans" | grep . | stats)
  read -r f _ _ < <(tr ' ' '\n' <<<"$floors" | grep . | stats)
  awk -v s="$s" -v f="$f" 'BEGIN { printf "cold scan of one hour: %.2f s; its pages alone: %.2f s (x %.2f)\n", s, f, s / f }'
else
  echo "cold scan: skipped (dropping the page cache needs root)"
fi
echo "load after: $(uptime)"
