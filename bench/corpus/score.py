#!/usr/bin/env python3
"""Scores track finders against the corpus truth.

    score.py --corpus DIR --cli QUILLSTONE_CLI [--detail FILE] [--tsv FILE]
             [--sides NAME ...] [--methods NAME ...] [-- FIND OPTION ...]

For every side (DIR/*.wav with DIR/*.truth beside it) it runs each method,
reads the proposed cuts and judges them against the truth:

  correct   the cut lies in a true gap [music end - 0.25 s, music start +
            0.25 s], or within 1.5 s of a segue or crossfade
  found     boundaries with at least one correct cut (two cuts in one gap
            find it once: the second is a wasted track)
  edge      not correct, but in the lead-in or run-out (before the first
            track's music or after the last's)
  inside    every other cut: it splits a track; deep when it is more than
            2 s from the nearest place it could have gone
  P, R, F1  found / proposed, found / boundaries, their harmonic mean
  exact     (--tracks N only) every boundary found and no cut inside music

The markdown table goes to stdout, the per-side detail (with each wrong
cut and missed boundary described) to --detail, one line per side and
method to --tsv. ffmpeg's and sox's cuts are cached beside the corpus,
keyed by the side's size and time, since only quillstone-cli changes
between runs. Needs only the standard library.
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import time

TOLERANCE = 0.25     # around a true gap
SEGUE_TOLERANCE = 1.5  # around a boundary with no gap
DEEP = 2.0

FFMPEG_FILTER = "silencedetect=n=-50dB:d=1"
SOX_EFFECT = ["silence", "1", "0.1", "1%", "1", "1.0", "1%", ":", "newfile", ":", "restart"]

QS_METHODS = [
    ("qs auto", []),
    ("qs vinyl", ["--preset", "vinyl"]),
    ("qs tape", ["--preset", "tape"]),
    ("qs live", ["--preset", "live"]),
    ("qs N", None),          # --tracks with the true count
    ("qs durations", None),  # --durations with the sleeve's lengths
]
REF_METHODS = ["ffmpeg", "sox"]


# ------------------------------------------------------------------ truth

class Side:
    def __init__(self, truth_path):
        self.path = truth_path
        self.wav = truth_path[: -len(".truth")] + ".wav"
        self.tracks, self.bounds, self.spans = [], [], []
        self.sleeve = []
        self.floor = None
        self.overlaps = {}
        for line in open(truth_path):
            if not line.strip() or line.startswith("#"):
                continue
            key, _, rest = line.rstrip("\n").partition(" ")
            f = rest.split(" ")
            if key == "side":
                self.name = rest
            elif key == "kind":
                self.kind = rest
            elif key == "format":
                self.rate, self.bits, self.channels = map(int, f)
            elif key == "made":
                self.made = rest
            elif key == "duration":
                self.duration = float(rest)
            elif key == "tracks":
                self.count = int(rest)
            elif key == "noise_floor":
                self.floor = None if rest == "none" else float(rest)
            elif key == "lead_in_end":
                self.lead_in_end = float(rest)
            elif key == "run_out_start":
                self.run_out_start = float(rest)
            elif key == "sleeve":
                self.sleeve = rest.split(",")
            elif key == "track":
                self.tracks.append((float(f[1]), float(f[2]), " ".join(f[3:])))
            elif key == "boundary":
                self.bounds.append((float(f[1]), float(f[2]), f[3]))
                if f[3] == "crossfade" and len(f) > 4:
                    self.overlaps[len(self.bounds) - 1] = float(f[4])
            elif key == "span":
                self.spans.append((f[0], int(f[1]), float(f[2]), float(f[3]), " ".join(f[4:])))
        assert len(self.tracks) == self.count and len(self.bounds) == self.count - 1, truth_path

    def zone(self, j):
        e, s, what = self.bounds[j]
        if s > e:
            return e - TOLERANCE, s + TOLERANCE
        return e - SEGUE_TOLERANCE, s + SEGUE_TOLERANCE

    def format_text(self):
        ch = {1: "mono", 2: "stereo"}.get(self.channels, "%d ch" % self.channels)
        return "%g kHz %d-bit %s" % (self.rate / 1000, self.bits, ch)


# ----------------------------------------------------------------- methods

def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def qs_cuts(cli, wav, options):
    r = run([cli, "find", wav] + options)
    if r.returncode != 0:
        return None, r.returncode, r.stderr.strip()
    cuts = [float(line.split("\t")[0]) for line in r.stdout.splitlines() if line.strip()]
    return cuts, 0, ""


def ffmpeg_cuts(side):
    r = run(["ffmpeg", "-nostdin", "-nostats", "-hide_banner", "-i", side.wav, "-af", FFMPEG_FILTER,
             "-f", "null", "-"])
    if r.returncode != 0:
        raise RuntimeError("ffmpeg failed on %s: %s" % (side.wav, r.stderr[-500:]))
    cuts, start = [], None
    for m in re.finditer(r"silence_(start|end): (-?[0-9.]+)", r.stderr):
        if m.group(1) == "start":
            start = float(m.group(2))
        elif start is not None:
            end = float(m.group(2))
            # A silence that touches the start or the end of the file is no
            # boundary between tracks.
            if start > 0.01 and end < side.duration - 0.01:
                cuts.append((start + end) / 2)
            start = None
    return cuts


def raw_pcm(path):
    """The file's samples as sox reads them, bit-exact for integer PCM."""
    r = subprocess.run(["sox", "-V1", path, "-t", "raw", "-"], capture_output=True, check=True)
    return r.stdout


def sox_cuts(side, tmp):
    """sox's silence effect splits the side into pieces and drops the quiet
    between them; each piece is found again in the side (bit-exact), and the
    cut goes in the middle of the quiet it dropped."""
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)
    try:
        subprocess.run(["sox", "-V1", side.wav, os.path.join(tmp, "piece.wav")] + SOX_EFFECT, check=True,
                       capture_output=True)
        whole = raw_pcm(side.wav)
        frame = side.channels * side.bits // 8
        cursor, spans = 0, []
        for piece in sorted(glob.glob(os.path.join(tmp, "piece*.wav"))):
            data = raw_pcm(piece)
            if len(data) < frame:
                continue
            probe = data[: min(len(data), 64 * frame)]
            at = whole.find(probe, cursor)
            while at >= 0 and (at % frame or whole[at: at + len(data)] != data):
                at = whole.find(probe, at + 1)
            if at < 0:
                raise RuntimeError("a piece of sox's output is not in %s" % side.wav)
            spans.append((at // frame, (at + len(data)) // frame))
            cursor = at + len(data)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return [(a[1] + b[0]) / 2 / side.rate for a, b in zip(spans, spans[1:])]


def cached(cache_dir, side, method, make):
    st = os.stat(side.wav)
    key = "%s.%s.%d.%d" % (side.name, method, st.st_size, int(st.st_mtime))
    path = os.path.join(cache_dir, key)
    if os.path.exists(path):
        return [float(x) for x in open(path).read().split()]
    cuts = make()
    os.makedirs(cache_dir, exist_ok=True)
    for old in glob.glob(os.path.join(cache_dir, "%s.%s.*" % (side.name, method))):
        os.remove(old)
    with open(path, "w") as f:
        f.write("\n".join("%.6f" % c for c in cuts) + "\n")
    return cuts


# ----------------------------------------------------------------- scoring

class Score:
    FIELDS = ("proposed", "correct", "found", "bounds", "inside", "deep", "edge")

    def __init__(self):
        for k in self.FIELDS:
            setattr(self, k, 0)
        self.exact = None
        self.sides = 0

    def add(self, other):
        for k in self.FIELDS:
            setattr(self, k, getattr(self, k) + getattr(other, k))
        self.sides += 1
        if other.exact is not None:
            self.exact = (self.exact or 0) + (1 if other.exact else 0)

    def prf(self):
        p = self.found / self.proposed if self.proposed else (1.0 if not self.bounds else 0.0)
        r = self.found / self.bounds if self.bounds else 1.0
        f = 2 * p * r / (p + r) if p + r else 0.0
        return p, r, f


def depth_out_of_place(side, c):
    zones = [side.zone(j) for j in range(len(side.bounds))]
    zones += [(-1e9, side.lead_in_end + TOLERANCE), (side.run_out_start - TOLERANCE, 1e9)]
    return min(max(a - c, c - b, 0.0) for a, b in zones)


def judge(side, cuts, tracks_mode):
    s = Score()
    s.bounds = len(side.bounds)
    s.proposed = len(cuts)
    hit = [False] * len(side.bounds)
    wrong = []
    for c in cuts:
        j = next((j for j in range(len(side.bounds)) if side.zone(j)[0] <= c <= side.zone(j)[1]), None)
        if j is not None:
            s.correct += 1
            hit[j] = True
        elif c <= side.lead_in_end + TOLERANCE or c >= side.run_out_start - TOLERANCE:
            s.edge += 1
            wrong.append((c, "edge", 0.0))
        else:
            d = depth_out_of_place(side, c)
            s.inside += 1
            s.deep += d > DEEP
            wrong.append((c, "inside", d))
    s.found = sum(hit)
    if tracks_mode:
        s.exact = s.found == s.bounds and s.inside == 0
    missed = [j for j, h in enumerate(hit) if not h]
    return s, wrong, missed


def dbfs(note):
    m = re.search(r"at (-?[0-9.]+ dBFS)", note)
    return ", " + m.group(1) if m else ""


def span_note(side, c, k):
    notes = []
    for what, i, a, b, note in side.spans:
        if i != k + 1:
            continue
        if what == "soft-intro" and a <= c <= b + 2:
            notes.append("its soft intro, %s" % note)
        elif what == "pianissimo" and a - 1.5 <= c <= b + 1.5:
            notes.append("a pianissimo bar at %s" % note)
        elif what == "fade-out" and a <= c <= b:
            notes.append("its %.0f s fade-out" % (b - a))
        elif what == "quiet-start" and a <= c <= b + 2:
            notes.append("the source's own quiet opening (%.1f s%s)" % (b - a, dbfs(note)))
        elif what == "quiet-end" and a - 2 <= c <= b:
            notes.append("the source's own quiet ending (%.1f s%s)" % (b - a, dbfs(note)))
        elif what == "quiet" and a - 1 <= c <= b + 1:
            notes.append("a quiet stretch of %.1f s in the source" % (b - a))
    return notes


def describe_cut(side, c, where, d):
    if where == "edge":
        return "cut %.2f: in the %s" % (c, "lead-in" if c < side.lead_in_end + TOLERANCE else "run-out")
    k = min(range(len(side.tracks)), key=lambda i: 0 if side.tracks[i][0] <= c <= side.tracks[i][1]
            else min(abs(c - side.tracks[i][0]), abs(c - side.tracks[i][1])))
    a, b, src = side.tracks[k]
    if c - a <= b - c:
        pos = "%.1f s after the start of track %d" % (c - a, k + 1)
    else:
        pos = "%.1f s before the end of track %d" % (b - c, k + 1)
    notes = span_note(side, c, k)
    return "cut %.2f: %s (%s)%s" % (c, pos, src, " in " + "; ".join(notes) if notes else "")


def describe_miss(side, j, cuts):
    e, s, what = side.bounds[j]
    if what == "crossfade" and j in side.overlaps:
        gap = "crossfade of %.1f s" % side.overlaps[j]
    elif what in ("segue", "crossfade"):
        gap = what
    else:
        gap = "%s %.2f s" % ("applause" if what == "applause" else "gap", s - e)
    extra = []
    for w, i, a, b, note in side.spans:
        if w == "fade-out" and i == j + 1:
            extra.append("track %d fades out over %.0f s" % (i, b - a))
        if w == "soft-intro" and i == j + 2:
            extra.append("track %d has a soft intro (%s)" % (i, note))
        if w == "quiet-end" and i == j + 1:
            extra.append("track %d ends quietly (%.1f s%s)" % (i, b - a, dbfs(note)))
        if w == "quiet-start" and i == j + 2:
            extra.append("track %d opens quietly (%.1f s%s)" % (i, b - a, dbfs(note)))
    near = ""
    if cuts:
        c = min(cuts, key=lambda x: abs(x - (e + s) / 2))
        near = "; nearest cut %.2f (%+.1f s from the gap)" % (c, c - s if c > s else c - e)
    return "boundary %d (%.2f-%.2f, %s%s) missed%s" % (
        j + 1, e, s, gap, ", " + ", ".join(extra) if extra else "", near)


# ------------------------------------------------------------------ report

def fmt_prf(sc):
    p, r, f = sc.prf()
    return "%.2f" % f


def main():
    argv = sys.argv[1:]
    extra = []
    if "--" in argv:
        i = argv.index("--")
        argv, extra = argv[:i], argv[i + 1:]
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--corpus", required=True)
    ap.add_argument("--cli", required=True)
    ap.add_argument("--detail")
    ap.add_argument("--tsv")
    ap.add_argument("--cache")
    ap.add_argument("--sides", nargs="*")
    ap.add_argument("--methods", nargs="*", help="e.g. 'qs auto' ffmpeg")
    args = ap.parse_args(argv)

    truths = sorted(glob.glob(os.path.join(args.corpus, "*.truth")))
    sides = [Side(t) for t in truths]
    sides = [s for s in sides if os.path.exists(s.wav) and (not args.sides or s.name in args.sides)]
    if not sides:
        sys.exit("no sides in %s: run make.sh first" % args.corpus)
    order = {"cd": 0, "lp": 1, "tape": 2, "classical": 3, "live": 4, "odd": 5}
    sides.sort(key=lambda s: (order.get(s.kind, 9), s.name))
    cache = args.cache or os.path.join(os.path.dirname(os.path.abspath(args.corpus)), "ref-cache")
    tmp = os.path.join(cache, "tmp")

    methods = [m for m, _ in QS_METHODS] + REF_METHODS
    if args.methods:
        methods = [m for m in methods if m in args.methods]

    # The durations mode is scored only where the CLI has it: a usage error
    # (status 2) on the first side means it does not.
    notes = []
    if "qs durations" in methods:
        s0 = min(sides, key=lambda s: os.path.getsize(s.wav))
        _, rc, err = qs_cuts(args.cli, s0.wav, ["--durations", ",".join(s0.sleeve)] + extra)
        if rc == 2:
            methods.remove("qs durations")
            notes.append("qs durations skipped: the CLI rejects --durations (%s)" % err.splitlines()[0][:100]
                         if err else "qs durations skipped: the CLI rejects --durations")

    results = {}   # (side, method) -> (Score, wrong, missed, cuts, seconds)
    errors = []
    for side in sides:
        for m in methods:
            t0 = time.monotonic()
            if m.startswith("qs "):
                opts = dict(QS_METHODS)[m]
                if m == "qs N":
                    opts = ["--tracks", str(side.count)]
                elif m == "qs durations":
                    opts = ["--durations", ",".join(side.sleeve)]
                cuts, rc, err = qs_cuts(args.cli, side.wav, opts + extra)
                if cuts is None:
                    errors.append("%s %s: status %d: %s" % (side.name, m, rc, err[:200]))
                    continue
            elif m == "ffmpeg":
                cuts = cached(cache, side, m, lambda: ffmpeg_cuts(side))
            else:
                cuts = cached(cache, side, m, lambda: sox_cuts(side, tmp))
            sc, wrong, missed = judge(side, cuts, m in ("qs N", "qs durations"))
            results[(side.name, m)] = (sc, wrong, missed, cuts, time.monotonic() - t0)
        print("scored %s" % side.name, file=sys.stderr, flush=True)

    kinds = []
    for s in sides:
        if s.kind not in kinds:
            kinds.append(s.kind)

    def total(m, pick):
        t = Score()
        for s in sides:
            if pick(s) and (s.name, m) in results:
                t.add(results[(s.name, m)][0])
        return t

    out = []
    out.append("### Per kind of side: F1 (boundaries found / boundaries, cuts inside music)\n")
    out.append("| method | " + " | ".join("%s (%d)" % (k, sum(s.kind == k for s in sides)) for k in kinds)
               + " | all |")
    out.append("|---" * (len(kinds) + 2) + "|")
    for m in methods:
        cells = []
        for pick in [lambda s, k=k: s.kind == k for k in kinds] + [lambda s: True]:
            t = total(m, pick)
            cells.append("%s (%d/%d, %d)" % (fmt_prf(t), t.found, t.bounds, t.inside))
        out.append("| %s | %s |" % (m, " | ".join(cells)))

    out.append("\n### Overall\n")
    out.append("| method | proposed | correct | found | boundaries | inside | >2 s in | edge | P | R | F1 | exact |")
    out.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for m in methods:
        t = total(m, lambda s: True)
        p, r, f = t.prf()
        ex = "%d/%d" % (t.exact, t.sides) if t.exact is not None else ""
        out.append("| %s | %d | %d | %d | %d | %d | %d | %d | %.2f | %.2f | %.2f | %s |" % (
            m, t.proposed, t.correct, t.found, t.bounds, t.inside, t.deep, t.edge, p, r, f, ex))

    out.append("\n### Per side: F1, and cuts inside music where any\n")
    out.append("| side | kind | format | tracks | " + " | ".join(methods) + " |")
    out.append("|---|---|---|---:|" + "---|" * len(methods))
    for s in sides:
        cells = []
        for m in methods:
            if (s.name, m) not in results:
                cells.append("error")
                continue
            sc = results[(s.name, m)][0]
            cell = fmt_prf(sc)
            if sc.inside:
                cell += " i%d" % sc.inside
            if sc.exact:
                cell += " =" 
            cells.append(cell)
        out.append("| %s | %s | %s | %d | %s |" % (s.name, s.kind, s.format_text(), s.count, " | ".join(cells)))
    out.append("")
    out.append("i = cuts inside music; = : --tracks N (or --durations) exactly right. "
               "ffmpeg: `-af %s`, cut at the middle of each silence not touching the file's ends; "
               "sox: `%s`, cut at the middle of the quiet dropped between pieces." % (FFMPEG_FILTER, " ".join(SOX_EFFECT)))
    if extra:
        out.append("quillstone-cli find options added to every qs method: `%s`" % " ".join(extra))
    for n in notes + errors:
        out.append("- " + n)
    print("\n".join(out))

    if args.detail:
        d = ["# Find Tracks corpus: detail", "",
             "quillstone-cli: `%s` %s" % (args.cli, " ".join(extra)), ""]
        for s in sides:
            d.append("## %s (%s, %s, %d tracks)" % (s.name, s.kind, s.format_text(), s.count))
            d.append("")
            d.append(s.made + (". Noise %g dBFS" % s.floor if s.floor is not None else "") + ". Boundaries: " + ", ".join(
                "%d %s" % (j + 1, ("%.2f s" % (b[1] - b[0])) if b[2] in ("gap", "applause") else b[2])
                + (" applause" if b[2] == "applause" else "") for j, b in enumerate(s.bounds)))
            d.append("")
            d.append("| method | proposed | correct | found | inside | >2 s in | edge | P | R | F1 | exact | s |")
            d.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|")
            for m in methods:
                if (s.name, m) not in results:
                    d.append("| %s | error |||||||||||" % m)
                    continue
                sc, wrong, missed, cuts, secs = results[(s.name, m)]
                p, r, f = sc.prf()
                d.append("| %s | %d | %d | %d/%d | %d | %d | %d | %.2f | %.2f | %.2f | %s | %.1f |" % (
                    m, sc.proposed, sc.correct, sc.found, sc.bounds, sc.inside, sc.deep, sc.edge, p, r, f,
                    "" if sc.exact is None else ("yes" if sc.exact else "no"), secs))
            d.append("")
            for m in methods:
                if (s.name, m) not in results:
                    continue
                sc, wrong, missed, cuts, secs = results[(s.name, m)]
                if not wrong and not missed:
                    continue
                d.append("- **%s**:" % m)
                for c, where, dep in wrong:
                    d.append("  - " + describe_cut(s, c, where, dep))
                for j in missed:
                    d.append("  - " + describe_miss(s, j, cuts))
            d.append("")
        with open(args.detail, "w") as f:
            f.write("\n".join(d) + "\n")

    if args.tsv:
        with open(args.tsv, "w") as f:
            f.write("side\tkind\tmethod\tproposed\tcorrect\tfound\tboundaries\tinside\tdeep\tedge\texact\tcuts\n")
            for s in sides:
                for m in methods:
                    if (s.name, m) not in results:
                        continue
                    sc, _, _, cuts, _ = results[(s.name, m)]
                    f.write("%s\t%s\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s\t%s\n" % (
                        s.name, s.kind, m, sc.proposed, sc.correct, sc.found, sc.bounds, sc.inside, sc.deep,
                        sc.edge, "" if sc.exact is None else int(sc.exact), ",".join("%.3f" % c for c in cuts)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
