#!/usr/bin/env bash
# Runs two builds of quillstone-cli over the same cases and says which cases
# differ: exit status, stdout, stderr and every file a case writes (by
# checksum). For a change that must keep every output as it was: a list of
# no differences is the proof, a difference is shown whole.
#
#   scripts/compare-cli.sh OLD_CLI NEW_CLI [WORK_FOLDER]
#
# The recordings are generated with sox (and ffmpeg for RF64) in the work
# folder: a CD-format side with gaps, mono 8-bit, 24-bit 48 kHz, float,
# extensible, Wave64, RF64, a truncated file and a file that is no WAV.
set -euo pipefail

usage="usage: compare-cli.sh OLD_CLI NEW_CLI [WORK_FOLDER]"
old="$(realpath "${1:?$usage}")"
new="$(realpath "${2:?$usage}")"
work="${3:-}"
for tool in sox ffmpeg sha256sum; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
if [ -z "$work" ]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/quillstone-compare.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/in"
in="$work/in"

make_inputs() {
  local s="sox -D -R -V1"
  $s -n -r 44100 -b 16 -c 2 "$in/t.wav" synth 7 pinknoise vol 0.3 tremolo 0.5 40
  $s -n -r 44100 -b 16 -c 2 "$in/g.wav" synth 2.5 whitenoise vol 0.0005
  $s "$in/g.wav" "$in/t.wav" "$in/g.wav" "$in/t.wav" "$in/g.wav" "$in/t.wav" "$in/g.wav" "$in/cd.wav"
  $s "$in/cd.wav" -r 22050 -b 8 -c 1 "$in/mono8.wav"
  $s "$in/cd.wav" -r 48000 -b 24 "$in/hi24.wav"
  $s "$in/cd.wav" -e floating-point -b 32 "$in/float.wav"
  $s "$in/cd.wav" -c 6 "$in/six.wav" remix 1 2 1 2 1 2
  $s "$in/cd.wav" -t w64 "$in/sony.w64"
  ffmpeg -nostdin -loglevel error -i "$in/cd.wav" -rf64 always -c:a pcm_s16le "$in/rf64.wav"
  head -c 500000 "$in/cd.wav" > "$in/short.wav"
  printf 'not a recording\n' > "$in/text.wav"
  printf 'TITLE "Side A"\nPERFORMER "Band"\nFILE "cd.wav" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE "Second"\n    INDEX 01 00:09:40\n  TRACK 03 AUDIO\n    INDEX 01 00:18:70\n' > "$in/cd.cue"
  printf '0.000000\t9.500000\tone\n9.500000\t19.000000\ttwo\n19.000000\t31.500000\tthree\n' > "$in/labels.txt"
  printf '0:09.3\n19.25\n0:00:27\n' > "$in/times.txt"
  printf '0:09.3\n0:09.1\n' > "$in/backwards.txt"
  rm -f "$in/t.wav" "$in/g.wav"
}
[ -s "$in/cd.wav" ] || make_inputs

# One case a line: the arguments after the program's name. {out} is the case's
# own output folder; paths are relative to the inputs' folder.
cases() {
  local f
  for f in cd.wav mono8.wav hi24.wav float.wav six.wav sony.w64 rf64.wav short.wav text.wav missing.wav; do
    echo "info $f"
    echo "scan $f"
    echo "find $f"
    echo "split $f --break 9 --break 19 --offset 19=-250 --out {out}"
    echo "cue $f --break 9 --break 19 --offset 9=120"
  done
  for z in 0 1 50 2000; do echo "scan cd.wav --zero-level $z"; done
  cat <<'CASES'
split cd.wav --break 9 --offset 9=500 --offset 0=-500 --out {out}
split cd.wav --break 9 --break 20 --dry-run --out {out}
split cd.wav --find --out {out}
split cd.wav --find --tracks 3 --out {out}
split cd.wav --find --preset vinyl --out {out}
split cd.wav --import cd.cue --out {out}
split cd.wav --import labels.txt --out {out}
split cd.wav --import times.txt --out {out}
split cd.wav --import backwards.txt --out {out}
split cd.wav --import cd.cue --names %n\ -\ %t --album-artist Someone --out {out}
split cd.wav --break 9 --names %t --title 1=Intro --title 2=A/B --portable-names --out {out}
split cd.wav --break 9 --format flac --out {out}
split cd.wav --break 9 --format flac --flac-level 8 --title 2=Two --album Album --date 1999 --genre Rock --out {out}
split float.wav --break 9 --format flac --out {out}
split hi24.wav --break 9 --format flac --out {out}
split mono8.wav --break 9 --format flac --out {out}
split cd.wav --break 0 --out {out}
split cd.wav --break 31 --out {out}
split cd.wav --break 99 --out {out}
split cd.wav --offset 9=501 --out {out}
split cd.wav --offset 9=x --out {out}
split cd.wav --names %x --out {out}
split cd.wav --format ogg --out {out}
split cd.wav --flac-level 9 --format flac --out {out}
split cd.wav --break 9 --out {out}/missing/folder
split cd.wav --out {out} --unknown
split
split a.wav b.wav
find cd.wav --tracks 2
find cd.wav --tracks 4
find cd.wav --tracks 0
find cd.wav --preset tape
find cd.wav --preset live
find cd.wav --preset cassette
find cd.wav --min-gap 0.5 --min-track 5
find cd.wav --threshold -60
find cd.wav --threshold x
find cd.wav --import cd.cue
find cd.wav --import labels.txt --tracks 2
cue cd.wav --find
cue cd.wav --find --labels
cue cd.wav --import cd.cue
cue cd.wav --import cd.cue --labels
cue cd.wav --import labels.txt
cue cd.wav --import times.txt --labels
cue cd.wav --import missing.cue
cue cd.wav --break 9 --labels
play cd.wav --from 999
play cd.wav --from x
info
scan
--version
--help
bogus
CASES
}

run_case() { # cli, case number, arguments...
  local cli="$1" n="$2"
  shift 2
  local dir="$work/$(basename "$(dirname "$cli")")-$(basename "$cli")-$n"
  rm -rf "$dir"
  mkdir -p "$dir/out"
  local args=()
  for a in "$@"; do args+=("${a//\{out\}/$dir/out}"); done
  set +e
  (cd "$in" && "$cli" "${args[@]}" >"$dir/stdout" 2>"$dir/stderr")
  echo $? >"$dir/status"
  set -e
  # Folders differ by name between the two runs: say them the same way.
  sed -i "s|$dir/out|OUT|g" "$dir/stdout" "$dir/stderr"
  (cd "$dir/out" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum) >"$dir/files"
  echo "$dir"
}

total=0
differ=0
while IFS= read -r line; do
  total=$((total + 1))
  eval "args=($line)"
  a="$(run_case "$old" "$total" "${args[@]}")"
  b="$(run_case "$new" "$total" "${args[@]}")"
  for part in status stdout stderr files; do
    if ! cmp -s "$a/$part" "$b/$part"; then
      differ=$((differ + 1))
      echo "=== case $total: quillstone-cli $line ($part differs)"
      diff "$a/$part" "$b/$part" | head -20 || true
      break
    fi
  done
done < <(cases)
echo "$total cases, $differ differ"
