#!/usr/bin/env bash
# Scores quillstone-cli find (automatic, each preset, --tracks N, and
# --durations where the CLI has it) against ffmpeg's silencedetect and sox's
# silence on the corpus that make.sh made.
#
#   bench/corpus/score.sh QUILLSTONE_CLI [FIND OPTION...]
#
# FIND OPTIONs (e.g. --min-gap 1 --threshold -55) are added to every
# quillstone-cli run, to compare a changed finder or its settings. The
# markdown tables go to stdout; environment:
#   CORPUS   the sides (default /work/corpus-data/corpus)
#   DETAIL   per-side detail with each wrong cut described (default
#            $CORPUS/../score-detail.md)
#   TSV      one line per side and method (default $CORPUS/../score.tsv)
#   SIDES    only these sides (names, space-separated)
#   METHODS  only these methods (e.g. "qs auto,ffmpeg")
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${1:?usage: score.sh QUILLSTONE_CLI [FIND OPTION...]}"
shift
[ -x "$cli" ] || { echo "not an executable: $cli" >&2; exit 1; }
cli="$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")"
corpus="${CORPUS:-/work/corpus-data/corpus}"
detail="${DETAIL:-$corpus/../score-detail.md}"
tsv="${TSV:-$corpus/../score.tsv}"
for tool in sox ffmpeg python3; do
  command -v "$tool" >/dev/null || { echo "$tool is needed: run bench/corpus/make.sh" >&2; exit 1; }
done

args=(--corpus "$corpus" --cli "$cli" --detail "$detail" --tsv "$tsv")
if [ -n "${SIDES:-}" ]; then
  read -r -a names <<<"$SIDES"
  args+=(--sides "${names[@]}")
fi
if [ -n "${METHODS:-}" ]; then
  IFS=, read -r -a names <<<"$METHODS"
  args+=(--methods "${names[@]}")
fi

echo "## Find Tracks corpus: $("$cli" --version 2>/dev/null | head -1), $(date -u +%Y-%m-%dT%H:%MZ)"
echo
echo "load before: $(uptime | sed 's/.*load/load/')"
echo
status=0
python3 "$here/score.py" "${args[@]}" -- "$@" || status=$?
echo
echo "load after: $(uptime | sed 's/.*load/load/')"
echo "detail: $detail"
exit $status
