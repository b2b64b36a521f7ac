#!/usr/bin/env bash
# Makes the Find Tracks corpus: album sides (CD, LP, cassette, classical,
# live, odd formats) assembled from music that Debian packages ship under
# free licences, each SIDE.wav with SIDE.truth beside it.
#
#   bench/corpus/make.sh [DATA_DIR] [--only SIDE...] [--force]
#
# DATA_DIR (default /work/corpus-data) gets corpus/ (the sides, ~4 GB)
# and work/ (decoded sources, ~5.5 GB). Installs what is missing (as root or
# through sudo). The same packages give the same sides: every random
# choice comes from a fixed seed per side.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
data="/work/corpus-data"
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  data="$1"
  shift
fi

# Tools, and the music: orchestral (Wesnoth), orchestral/ambient
# (Endgame: Singularity), rock (Frets on Fire song packs), short
# instrumentals (HyperRogue), electronic (Nexuiz).
packages=(sox libsox-fmt-base ffmpeg python3 python3-numpy espeak-ng
  wesnoth-1.16-music singularity-music fretsonfire-songs-sectoid fretsonfire-songs-muldjord
  hyperrogue-music nexuiz-music)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# Debian's python3 has Debian's numpy; a python3 earlier on PATH may not.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
mkdir -p "$data"
exec "$python" "$here/make_corpus.py" "$data" "$@"
