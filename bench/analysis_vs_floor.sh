#!/usr/bin/env bash
# The analysis and the silence scan against their floors, in one run:
#  1. quillstone-cli find on one hour of CD audio against `cat FILE >
#     /dev/null` and against a plain one-thread pass computing the same levels
#     and peaks (bench/plain_pass.cpp), warm cache, in paired rounds;
#  2. the peak memory of find at 10 minutes, 1 hour and 10 hours;
#  3. quillstone-cli scan with the file's pages dropped from the cache,
#     against the pages its probes read, on music (decoded real recordings,
#     when a folder of them is given) and on a sine, at 1 hour and 10 hours.
#
#   bench/analysis_vs_floor.sh QUILLSTONE_CLI PLAIN_PASS [ROUNDS] [WORK_FOLDER] [MUSIC_FOLDER]
#
# ROUNDS (default 7): each round runs cat, the plain pass and find one after
# the other; a ratio is taken within each round, and the median ratio is
# printed with the smallest and largest. Wall time is elapsed; CPU is user
# + system. The recordings (about 16 GB) are made in WORK_FOLDER (default a
# temporary folder, removed after) with sox. MUSIC_FOLDER holds 44.1 kHz
# 16-bit stereo WAV sides (for instance decoded Ogg music); without it the
# music rows are left out. A file's pages leave the cache through dd's
# nocache flag, so no root is needed; fincore (util-linux) counts what the
# scan brought in, strace lists the pages the probes read.
set -euo pipefail

usage="usage: analysis_vs_floor.sh QUILLSTONE_CLI PLAIN_PASS [ROUNDS] [WORK_FOLDER] [MUSIC_FOLDER]"
cli="${1:?$usage}"
plain="${2:?$usage}"
rounds="${3:-7}"
work="${4:-}"
music="${5:-}"
for tool in sox fincore strace dd; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package 'time')" >&2; exit 1; }
if [ -z "$work" ]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/quillstone-analysis.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"

# --- recordings ---------------------------------------------------------------
hour="$work/noise-1h.wav"
if [ ! -s "$hour" ]; then
  echo "generating one hour of CD audio: 12 tracks of noise music, 3 s gaps ..." >&2
  sox -D -R -V1 -n -r 44100 -b 16 -c 2 "$work/t.wav" synth 297 pinknoise vol 0.3 tremolo 0.5 40
  sox -D -R -V1 -n -r 44100 -b 16 -c 2 "$work/g.wav" synth 3 whitenoise vol 0.001
  parts=(); for _ in $(seq 12); do parts+=("$work/t.wav" "$work/g.wav"); done
  sox -D -R -V1 "${parts[@]}" "$hour"
  rm -f "$work/t.wav" "$work/g.wav"
fi
[ -s "$work/noise-10m.wav" ] || sox -D -R -V1 "$hour" "$work/noise-10m.wav" trim 0 600
ten() { # ten hours of $1 in $2
  [ -s "$2" ] && return
  local parts=(); for _ in $(seq 10); do parts+=("$1"); done
  sox -D -R -V1 "${parts[@]}" "$2"
}
ten "$hour" "$work/noise-10h.wav"
sine="$work/sine-1h.wav"
[ -s "$sine" ] || sox -D -R -V1 -n -r 44100 -b 16 -c 2 "$sine" synth 3600 sine 440 tremolo 0.01 100 vol 0.5
ten "$sine" "$work/sine-10h.wav"
scans=(sine-1h sine-10h)
if [ -n "$music" ]; then
  if [ ! -s "$work/music-1h.wav" ]; then
    sides=()
    for f in "$music"/*.wav; do
      [ "$(soxi -r "$f")" = 44100 ] && [ "$(soxi -c "$f")" = 2 ] && [ "$(soxi -b "$f")" = 16 ] && sides+=("$f")
    done
    sox -D -R -V1 "${sides[@]}" "$work/music-1h.wav" trim 0 3600
  fi
  ten "$work/music-1h.wav" "$work/music-10h.wav"
  scans=(music-1h music-10h "${scans[@]}")
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }'; }
timed() { # wall and CPU seconds of one run
  /usr/bin/time -f '%e %U %S' -o "$work/t" "$@" >/dev/null
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$work/t"
}

# --- 1. find against cat and the plain pass -------------------------------------
cat "$hour" >/dev/null; "$plain" "$hour" >/dev/null; "$cli" find "$hour" >/dev/null
: > "$work/rounds"
for _ in $(seq "$rounds"); do
  read -r wc cc < <(timed cat "$hour")
  read -r wp cp < <(timed "$plain" "$hour")
  read -r wf cf < <(timed "$cli" find "$hour")
  echo "$wc $cc $wp $cp $wf $cf" >> "$work/rounds"
done
ratio() { awk -v a="$1" -v b="$2" '{ printf "%.4f\n", ($b > 0 ? $a / $b : 0) }' "$work/rounds"; }
column() { awk -v a="$1" '{ print $a }' "$work/rounds" | median; }
echo "find on one hour of CD audio ($(stat -c %s "$hour") bytes), $rounds paired rounds, warm cache"
printf "  medians: cat %.2f s wall %.2f s CPU; plain pass %.2f s wall %.2f s CPU; find %.2f s wall %.2f s CPU\n" \
  "$(column 1)" "$(column 2)" "$(column 3)" "$(column 4)" "$(column 5)" "$(column 6)"
printf "  find / cat:        wall x %.2f (%s)  CPU x %.2f (%s)\n" "$(ratio 5 1 | median)" "$(ratio 5 1 | spread)" \
  "$(ratio 6 2 | median)" "$(ratio 6 2 | spread)"
printf "  find / plain pass: wall x %.2f (%s)  CPU x %.2f (%s)\n" "$(ratio 5 3 | median)" "$(ratio 5 3 | spread)" \
  "$(ratio 6 4 | median)" "$(ratio 6 4 | spread)"

# --- 2. peak memory of find -------------------------------------------------------
printf "peak resident memory of find:"
for f in noise-10m noise-1h noise-10h; do
  /usr/bin/time -f '%M' -o "$work/rss" "$cli" find "$work/$f.wav" >/dev/null
  printf "  %s %.1f MiB" "${f#noise-}" "$(awk '{ print $1 / 1024 }' "$work/rss")"
done
echo

# --- 3. cold scan against the pages its probes read ----------------------------------
drop() { sync "$1"; dd if="$1" iflag=nocache count=0 status=none; }
resident() { fincore --bytes --noheadings --output RES "$1" | awk '{ print int($1 / 4096) }'; }
echo "cold scan: pages brought into the cache / pages the probes read, $rounds rounds"
for s in "${scans[@]}"; do
  f="$work/$s.wav"
  # The pages the probes read: every pread of a warm scan is one page.
  strace -f -qq -e trace=pread64,preadv2 -o "$work/reads" "$cli" scan "$f" >/dev/null
  sed -nE 's/.*preadv2\([0-9]+, .*\], 1, ([0-9]+), .*\) = [1-9][0-9]*$/\1/p; s/.*pread64\([0-9]+, .*, [0-9]+, ([0-9]+)\) = [1-9][0-9]*$/\1/p' \
    "$work/reads" | awk '{ printf "%d\n", $1 / 4096 }' | sort -un > "$work/pages"
  needed=$(wc -l < "$work/pages")
  : > "$work/cold"
  for _ in $(seq "$rounds"); do
    drop "$f"
    [ "$(resident "$f")" -le 1 ] || { echo "  $s: the file's pages could not be dropped" >&2; break; }
    w=$(timed "$cli" scan "$f" | cut -d' ' -f1)
    echo "$(resident "$f") $w" >> "$work/cold"
  done
  drop "$f"
  strace -f -qq -e trace=fadvise64 -o "$work/asks" "$cli" scan "$f" >/dev/null
  asks=$(grep -c WILLNEED "$work/asks" || true)
  ratios=$(awk -v n="$needed" '{ printf "%.4f\n", $1 / n }' "$work/cold")
  printf "  %-10s x %.3f (%s) of %d pages; %.2f s wall (median); %d ranges asked ahead\n" "$s" \
    "$(median <<<"$ratios")" "$(spread <<<"$ratios")" "$needed" "$(cut -d' ' -f2 "$work/cold" | median)" "$asks"
done
echo "uptime: $(uptime)"
