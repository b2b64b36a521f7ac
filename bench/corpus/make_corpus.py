#!/usr/bin/env python3
"""Builds the find-tracks corpus: album sides assembled from music that
Debian ships under free licences, each side a WAV file with SIDE.truth
beside it.

Every random choice comes from the side's own seed, so a side is the same
on every run and on every machine with the same packages. Nothing here
looks at the audio to decide where a track is: the truth is where this
script put each track, measured in samples.

    make_corpus.py OUT_DIR [--only NAME ...] [--list]

make.sh installs the packages and runs this with Debian's python3 (numpy).
"""

import argparse
import glob
import os
import subprocess
import sys
import zipfile

import numpy as np

# ---------------------------------------------------------------- sources

WESNOTH = "/usr/share/games/wesnoth/*/data/core/music"
SINGULARITY = "/usr/share/games/singularity/music"
FRETS = "/usr/share/games/fretsonfire/data/songs"
HYPERROGUE = "/usr/share/hyperrogue/music"
NEXUIZ_PK3 = "/usr/share/games/nexuiz/data/music.pk3"

# Which package holds each source family (make.sh installs these).
PACKAGES = {
    "w": "wesnoth-1.16-music",     # orchestral game score
    "s": "singularity-music",      # orchestral / ambient electronic
    "f": "fretsonfire-songs-sectoid fretsonfire-songs-muldjord",  # rock
    "h": "hyperrogue-music",       # short instrumental pieces
    "n": "nexuiz-music",           # electronic
}

FRETS_SONGS = {
    "escape": "sectoid/Escape from chaosland",
    "feelings": "sectoid/Feelings",
    "metal": "sectoid/Metal madness",
    "freedom": "sectoid/War of freedom",
    "armygeddon": "muldjord/armygeddon",
    "chaosgod": "muldjord/chaos_god",
    "degeneration": "muldjord/internal_degeneration",
    "mime": "muldjord/mutilated_mime",
}

# A source is audible from its first 10 ms block above this level to its
# last: anything quieter at either end is cut off, so the gaps this script
# lays between tracks are the only gaps.
TRIM_DB = -60.0
# Quiet stretches inside a source (10 ms RMS below this for QUIET_S or more)
# are written into the truth: a cut there is wrong, but it tells why.
QUIET_DB = -50.0
QUIET_S = 1.0
# How far a soft intro or a pianissimo bar stays above the side's noise.
AUDIBLE_DB = 10.0


def source_paths(key, work):
    family, name = key.split(":", 1)
    if family == "w":
        hits = sorted(glob.glob(os.path.join(WESNOTH, name + ".ogg")))
        return [hits[-1]] if hits else [os.path.join(WESNOTH, name + ".ogg")]
    if family == "s":
        hits = glob.glob(os.path.join(SINGULARITY, name + ".ogg")) + glob.glob(
            os.path.join(SINGULARITY, "*", name + ".ogg"))
        return hits[:1] or [os.path.join(SINGULARITY, name + ".ogg")]
    if family == "f":
        folder = os.path.join(FRETS, FRETS_SONGS[name])
        return [os.path.join(folder, "song.ogg"), os.path.join(folder, "guitar.ogg")]
    if family == "h":
        return [os.path.join(HYPERROGUE, name + ".ogg")]
    if family == "n":
        out = os.path.join(work, "nexuiz", name + ".ogg")
        if not os.path.exists(out):
            os.makedirs(os.path.dirname(out), exist_ok=True)
            with zipfile.ZipFile(NEXUIZ_PK3) as z:
                data = z.read("sound/cdtracks/%s.ogg" % name)
            with open(out + ".part", "wb") as f:
                f.write(data)
            os.replace(out + ".part", out)
        return [out]
    raise KeyError(key)


def decode_file(path, rate):
    if not os.path.exists(path):
        sys.exit("missing source %s: run make.sh (it installs the music packages)" % path)
    raw = subprocess.run(["sox", "-V1", path, "-t", "f32", "-r", str(rate), "-c", "2", "-"],
                         capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype="<f4").reshape(-1, 2)


def block_db(x, rate, seconds=0.01):
    w = max(1, int(rate * seconds))
    n = len(x) // w
    m = x[: n * w].astype(np.float64).reshape(n, w, -1)
    return 10 * np.log10(np.mean(m * m, axis=(1, 2)) + 1e-20), w


def load_source(key, rate, work):
    """The source as float32 (frames, 2), cut to its audible span."""
    cache = os.path.join(work, "cache", "%s.%d.f32" % (key.replace(":", "-").replace(" ", "_"), rate))
    if os.path.exists(cache):
        return np.fromfile(cache, dtype="<f4").reshape(-1, 2)
    parts = [decode_file(p, rate) for p in source_paths(key, work)]
    n = max(len(p) for p in parts)
    x = np.zeros((n, 2), np.float32)
    for p in parts:
        x[: len(p)] += p
    if len(parts) > 1:  # a band's stems: the mix may pass full scale
        x *= 0.95 / max(1e-9, float(np.max(np.abs(x))))
    x = trim_to(x, rate, TRIM_DB)
    os.makedirs(os.path.dirname(cache), exist_ok=True)
    x.tofile(cache + ".part")
    os.replace(cache + ".part", cache)
    return x


def trim_to(x, rate, threshold_db):
    """x from its first 10 ms block above threshold_db to its last, with a
    5 ms ramp at each end so the cut-off makes no step."""
    db, w = block_db(x, rate)
    loud = np.nonzero(db > threshold_db)[0]
    x = np.array(x[loud[0] * w: (loud[-1] + 1) * w])
    edge = int(0.005 * rate)
    ramp = np.linspace(0, 1, edge, dtype=np.float32)[:, None]
    x[:edge] *= ramp
    x[-edge:] *= ramp[::-1]
    return x


def quiet_runs(x, rate):
    """Stretches inside x quieter than QUIET_DB for QUIET_S or more: (start, end) s."""
    db, w = block_db(x, rate)
    q = db < QUIET_DB
    runs, start = [], None
    for i, v in enumerate(np.append(q, False)):
        if v and start is None:
            start = i
        elif not v and start is not None:
            if (i - start) * w >= QUIET_S * rate:
                runs.append((start * w / rate, i * w / rate))
            start = None
    return runs


# ------------------------------------------------------------ noise makers

def butter_mag(f, fc, order, high):
    r = (np.maximum(f, 1e-3) / fc) ** (2 * order)
    return np.sqrt(r / (1 + r)) if high else np.sqrt(1 / (1 + r))


def shaped_noise(rng, n, ch, rate, shape, rms_db):
    """Gaussian noise with magnitude response shape(f), at rms_db dBFS RMS.
    Made in FFT blocks joined by equal-power crossfades, so no block edge
    shows up as a step."""
    block, ov = 1 << 16, 1 << 12
    hop = block - ov
    h = shape(np.fft.rfftfreq(block, 1.0 / rate))[:, None]
    up = np.sin(0.5 * np.pi * (np.arange(ov) + 0.5) / ov)[:, None]
    down = np.cos(0.5 * np.pi * (np.arange(ov) + 0.5) / ov)[:, None]
    out = np.zeros((n + block, ch), np.float32)
    pos = 0
    while pos < n:
        y = np.fft.irfft(np.fft.rfft(rng.standard_normal((block, ch)), axis=0) * h, n=block, axis=0)
        if pos > 0:
            y[:ov] *= up
        y[-ov:] *= down
        out[pos: pos + block] += y
        pos += hop
    out = out[:n]
    # The first block has no crossfade in; its tail and every join keep the power.
    rms = np.sqrt(np.mean(out.astype(np.float64) ** 2))
    out *= 10 ** (rms_db / 20) / max(rms, 1e-12)
    return out


def shape_surface(f):
    # Vinyl surface noise: broadband, pinkish, rolled off below 150 Hz and above 7 kHz.
    return butter_mag(f, 150, 2, True) * butter_mag(f, 7000, 2, False) / np.sqrt(np.maximum(f, 20) / 1000)


def shape_rumble(f):
    return butter_mag(f, 15, 2, True) * butter_mag(f, 40, 4, False)


def shape_tape_hiss(f):
    # Cassette hiss sits high: rising to 4 kHz, gone past 15 kHz.
    return np.minimum(np.sqrt(np.maximum(f, 1) / 4000), 1.0) * butter_mag(f, 15000, 4, False)


def shape_white_hiss(f):
    return butter_mag(f, 20, 1, True) * butter_mag(f, 18000, 4, False)


def shape_room(f):
    return butter_mag(f, 40, 2, True) * butter_mag(f, 3000, 2, False) / np.sqrt(np.maximum(f, 20) / 1000)


def shape_murmur(f):
    # Voices in a hall: 200 Hz to 2 kHz.
    return butter_mag(f, 200, 2, True) * butter_mag(f, 2000, 3, False)


def shape_claps(f):
    return butter_mag(f, 700, 2, True) * butter_mag(f, 6000, 2, False)


def slow_gain_db(rng, n, rate, step_s, spread_db):
    """A smooth random level in dB: values every step_s, joined linearly."""
    k = int(n / (rate * step_s)) + 2
    pts = rng.uniform(-spread_db, spread_db, k)
    return np.interp(np.arange(n) / (rate * step_s), np.arange(k), pts).astype(np.float32)


def add_impulses(rng, out, rate, per_second, db_range, len_range, t0=0.0, t1=None, stereo_skew=0.5):
    """Crackle and clicks: short decaying noise bursts at random times."""
    n = len(out)
    a0 = int(t0 * rate)
    a1 = n if t1 is None else min(n, int(t1 * rate))
    count = rng.poisson(per_second * (a1 - a0) / rate)
    for pos in rng.integers(a0, max(a0 + 1, a1), count):
        length = int(rng.integers(len_range[0], len_range[1] + 1))
        amp = 10 ** (rng.uniform(*db_range) / 20) * rng.choice((-1.0, 1.0))
        burst = rng.standard_normal(length) * np.exp(-np.arange(length) / max(1.0, length / 4))
        burst = amp * burst / max(1e-9, np.max(np.abs(burst)))
        end = min(n, pos + length)
        for c in range(out.shape[1]):
            gain = 1.0 - stereo_skew * rng.random() if out.shape[1] > 1 else 1.0
            out[pos:end, c] += (gain * burst[: end - pos]).astype(np.float32)


def thump(rate, db, freq=60.0, seconds=0.25):
    t = np.arange(int(rate * seconds)) / rate
    return (10 ** (db / 20) * np.sin(2 * np.pi * freq * t) * np.exp(-t / (seconds / 5))).astype(np.float32)


def applause(rng, seconds, rate, ch, rms_db, clappers=150, cheer=True):
    """An audience clapping: clappers x ~3.5 claps a second, each clap a
    few ms of band-passed noise, the crowd thinning out over the last
    third; with a cheer (vowel-like noise) over the first half."""
    n = int(seconds * rate)
    t = np.arange(n) / rate
    # Full for the first half, then the crowd stops clapping one by one:
    # the density falls ~30 dB by the end.
    env = np.clip(t / 0.6, 0, 1) * np.exp(-7.0 * np.clip(t / seconds - 0.5, 0, None))
    out = np.zeros((n, ch), np.float32)
    k_len = int(0.03 * rate)
    kernel = np.exp(-np.arange(k_len) / (0.004 * rate))
    size = 1 << int(np.ceil(np.log2(n + k_len)))
    kf = np.fft.rfft(kernel, size)
    for c in range(ch):
        count = rng.poisson(clappers * 3.5 * seconds)
        pos = rng.integers(0, n, count)
        keep = rng.random(count) < env[pos]
        train = np.zeros(n)
        np.add.at(train, pos[keep], rng.lognormal(0, 0.5, keep.sum()))
        e = np.fft.irfft(np.fft.rfft(train, size) * kf, size)[:n]
        noise = rng.standard_normal(n) * e
        spec = np.fft.rfft(noise, size) * shape_claps(np.fft.rfftfreq(size, 1.0 / rate))
        out[:, c] = np.fft.irfft(spec, size)[:n]
    if cheer:
        voice = shaped_noise(rng, n, ch, rate, lambda f: butter_mag(f, 300, 2, True) * butter_mag(f, 2500, 2, False), 0)
        am = 0.6 + 0.4 * np.sin(2 * np.pi * rng.uniform(2.5, 5) * t + rng.uniform(0, 6))
        fade = np.clip((seconds * 0.55 - t) / (seconds * 0.3), 0, 1) * np.clip(t / 0.8, 0, 1)
        out += (voice * (0.35 * am * fade)[:, None]).astype(np.float32)
    rms = np.sqrt(np.mean(out[: max(1, n // 2)].astype(np.float64) ** 2))
    out *= 10 ** (rms_db / 20) / max(rms, 1e-12)
    return out


def speech(text, rate, ch, rms_db, seed):
    """Stage talk, spoken by espeak-ng through a small room."""
    pipe = ("espeak-ng -s 150 -p %d --stdout \"$1\" | "
            "sox -V1 - -t f32 -r %d -c 1 - highpass 150 lowpass 5000 reverb 40") % (40 + seed % 20, rate)
    raw = subprocess.run(["bash", "-c", pipe, "speech", text], capture_output=True, check=True).stdout
    x = np.frombuffer(raw, dtype="<f4").astype(np.float32)
    rms = np.sqrt(np.mean(x.astype(np.float64) ** 2))
    x = x * (10 ** (rms_db / 20) / max(rms, 1e-12))
    return np.repeat(x[:, None], ch, axis=1)


def cough(rng, rate, db):
    n = int(rate * rng.uniform(0.15, 0.3))
    t = np.arange(n) / rate
    x = rng.standard_normal(n) * np.exp(-t / 0.06) * np.clip(t / 0.01, 0, 1)
    spec = np.fft.rfft(x) * butter_mag(np.fft.rfftfreq(n, 1.0 / rate), 1200, 2, False)
    x = np.fft.irfft(spec, n)
    return (x * 10 ** (db / 20) / max(1e-9, np.max(np.abs(x)))).astype(np.float32)


# ---------------------------------------------------------- track shaping

def db_to_gain(db):
    return (10.0 ** (np.asarray(db, dtype=np.float64) / 20.0)).astype(np.float32)


def soft_intro(x, rate, hold_s, hold_db, ramp_s):
    """A soft attack: the first hold_s seconds at hold_db, then a crescendo
    (linear in dB) to full level over ramp_s."""
    n = min(len(x), int((hold_s + ramp_s) * rate))
    t = np.arange(n) / rate
    db = np.where(t < hold_s, hold_db, hold_db * (1 - (t - hold_s) / ramp_s))
    g = db_to_gain(db)
    g[: int(0.02 * rate)] *= np.linspace(0, 1, int(0.02 * rate), dtype=np.float32)
    x[:n] *= g[:, None]


def fade_out(x, rate, seconds):
    """A fade-out linear in amplitude, as an engineer's desk or editor
    draws it: the music ends where the fade reaches zero."""
    n = min(len(x), int(seconds * rate))
    x[-n:] *= np.linspace(1, 0, n, dtype=np.float32)[:, None]


def pianissimo(x, rate, start_s, hold_s, atten_db, ramp_s=1.0):
    """A quiet passage: down by atten_db for hold_s seconds, with ramps."""
    a, r, h = int(start_s * rate), int(ramp_s * rate), int(hold_s * rate)
    if a + 2 * r + h >= len(x):
        return None
    db = np.concatenate([np.linspace(0, atten_db, r), np.full(h, atten_db), np.linspace(atten_db, 0, r)])
    x[a: a + len(db)] *= db_to_gain(db)[:, None]
    return (start_s + ramp_s, start_s + ramp_s + hold_s)


# ------------------------------------------------------------------ sides
#
# A side is a dict: name, kind (cd, lp, tape, classical, live, odd), seed,
# rate/bits/channels, peak_db (the music's peak before any noise), lead and
# tail (seconds before the first and after the last track), tracks (list of
# dicts: src, plus intro=(hold_s, hold_db, ramp_s), fade=seconds,
# pp=[(at_fraction, hold_s, atten_db)]), joins (one per boundary:
# ("gap", s) | ("applause", s) | ("segue", 0) | ("crossfade", s)), beds
# (noise added over the whole side), sleeve_drift (+- seconds on the
# printed durations) and made (the words for the table).

def uniform_joins(rng, count, lo, hi, what="gap"):
    return [(what, round(float(rng.uniform(lo, hi)), 3)) for _ in range(count)]


def side_list():
    sides = []

    def add(**kw):
        kw.setdefault("rate", 44100)
        kw.setdefault("bits", 16)
        kw.setdefault("channels", 2)
        kw.setdefault("peak_db", -1.0)
        kw.setdefault("lead", 0.3)
        kw.setdefault("tail", 1.0)
        kw.setdefault("beds", [])
        kw.setdefault("sox", [])
        kw.setdefault("sleeve_drift", 0)
        sides.append(kw)

    def tracks(keys, mods=None):
        return [dict(src=k, **(mods or {}).get(i, {})) for i, k in enumerate(keys)]

    rng = np.random.default_rng(101)
    add(name="cd-orchestral", kind="cd", seed=101,
        made="CD: digital silence gaps 1.5-3 s",
        tracks=tracks(["w:northerners", "w:elvish-theme", "w:loyalists", "w:the_deep_path",
                       "w:legends_of_the_north", "w:heroes_rite", "w:frantic"]),
        joins=uniform_joins(rng, 6, 1.5, 3.0))

    rng = np.random.default_rng(102)
    add(name="cd-rock", kind="cd", seed=102,
        made="CD: digital silence gaps 1-2.5 s, two soft intros",
        tracks=tracks(["f:escape", "f:armygeddon", "f:feelings", "f:chaosgod", "f:metal",
                       "f:degeneration", "f:freedom", "f:mime"],
                      {2: dict(intro=(3.0, -32, 3.0)), 5: dict(intro=(2.0, -30, 3.0))}),
        joins=uniform_joins(rng, 7, 1.0, 2.5))

    rng = np.random.default_rng(103)
    add(name="cd-soft-starts", kind="cd", seed=103,
        made="CD: gaps 1-2 s, soft intros (3-8 s at -32..-40 dB) on 5 tracks, fade-outs on 3",
        tracks=tracks(["n:brokenlight", "n:desert3", "n:ninesix", "n:sixtyfour_", "n:stairs",
                       "n:calling-bogus", "n:digital-pursuit"],
                      {1: dict(intro=(5.0, -36, 4.0), fade=6.0), 2: dict(intro=(3.0, -32, 3.0)),
                         3: dict(intro=(8.0, -40, 5.0), fade=8.0), 5: dict(intro=(4.0, -38, 6.0)),
                         6: dict(intro=(6.0, -34, 3.0), fade=5.0)}),
        joins=uniform_joins(rng, 6, 1.0, 2.0))

    rng = np.random.default_rng(104)
    add(name="lp-orchestral", kind="lp", seed=104,
        made="LP: surface -55 dBFS, crackle, clicks, gaps 1.5-3 s, lead-in 7 s, run-out 20 s",
        lead=7.0, tail=20.0,
        tracks=tracks(["w:northern_mountains", "w:silvan_sanctuary", "w:the_city_falls",
                       "w:the_king_is_dead", "w:return_to_wesnoth", "w:wanderer"]),
        joins=uniform_joins(rng, 5, 1.5, 3.0),
        beds=[dict(kind="surface", db=-55, crackle=3.0, clicks=0.15)])

    rng = np.random.default_rng(105)
    add(name="lp-rock-worn", kind="lp", seed=105,
        made="LP, worn: surface -50 dBFS, rumble, heavy crackle, gaps 1-2 s, lead-in 5 s, run-out 15 s",
        lead=5.0, tail=15.0, sleeve_drift=2,
        tracks=tracks(["f:escape", "f:metal", "f:freedom", "f:armygeddon", "f:chaosgod", "f:mime"]),
        joins=uniform_joins(rng, 5, 1.0, 2.0),
        beds=[dict(kind="surface", db=-50, crackle=8.0, clicks=0.4, rumble=-62)])

    rng = np.random.default_rng(106)
    add(name="lp-soft-starts", kind="lp", seed=106,
        made="LP: surface -58 dBFS, light crackle, gaps 2-3 s, soft intros (4-8 s, 10 dB over the surface) on 4 tracks",
        lead=6.0, tail=18.0,
        tracks=tracks(["s:Awakening", "s:By-Product", "s:Coherence", "s:Inevitable", "s:Through Space",
                       "s:Aberrations"],
                      {1: dict(intro=(6.0, -38, 6.0)), 2: dict(intro=(4.0, -38, 4.0)),
                         3: dict(intro=(8.0, -38, 8.0)), 5: dict(intro=(5.0, -38, 5.0))}),
        joins=uniform_joins(rng, 5, 2.0, 3.0),
        beds=[dict(kind="surface", db=-58, crackle=2.0, clicks=0.08)])

    rng = np.random.default_rng(107)
    add(name="tape-hiss", kind="tape", seed=107,
        made="cassette: hiss -45 dBFS, wobble, drop-outs, gaps of hiss 2-4 s, leader 4 s, tail 10 s",
        lead=4.0, tail=10.0, sleeve_drift=3,
        tracks=tracks(["n:chaos-fog", "n:calling-bogus", "n:sixtyfour_revisited", "n:beast-of-insanity",
                       "n:northern-lights", "n:ninesix"]),
        joins=uniform_joins(rng, 5, 2.0, 4.0),
        beds=[dict(kind="hiss", db=-45, shape="tape"), dict(kind="dropouts", count=6),
              dict(kind="wobble", db=1.0, hz=0.6, drift_db=1.5, drift_hz=0.07)])

    rng = np.random.default_rng(108)
    add(name="tape-pause-button", kind="tape", seed=108,
        made="cassette taped at home: hiss -52 dBFS, wobble, pause-button thumps, gaps 3-5 s, 3 soft intros",
        lead=3.0, tail=8.0, sleeve_drift=3,
        tracks=tracks(["h:hr3-desert", "h:hr3-icyland", "h:hr3-jungle", "h:hr3-laboratory", "h:hr3-mirror",
                       "h:hr3-motion", "h:hr3-rlyeh", "h:hr3-graveyard"],
                      {1: dict(intro=(3.0, -34, 4.0)), 4: dict(intro=(4.0, -36, 3.0)),
                         6: dict(intro=(2.5, -30, 4.0))}),
        joins=uniform_joins(rng, 7, 3.0, 5.0),
        beds=[dict(kind="hiss", db=-52, shape="tape"), dict(kind="pause_thumps", db=-26),
              dict(kind="wobble", db=0.8, hz=0.45, drift_db=1.0, drift_hz=0.05)])

    rng = np.random.default_rng(109)
    joins = []
    for fade in (9.0, None, 7.0, 12.0, None):
        joins.append(("gap", round(float(rng.uniform(0.8, 1.5) if fade else rng.uniform(1.5, 2.5)), 3)))
    add(name="classical-cd", kind="classical", seed=109,
        made="CD, classical: pianissimo bars at -30..-40 dB, fade-outs 7-12 s into 0.8-1.5 s gaps, 2 soft intros",
        tracks=tracks(["w:nunc_dimittis", "w:into_the_shadows", "w:journeys_end", "w:traveling_minstrels",
                       "w:weight_of_revenge", "w:breaking_the_chains"],
                      {0: dict(fade=9.0, pp=[(0.35, 8.0, -36), (0.7, 5.0, -32)]),
                         1: dict(intro=(4.0, -36, 5.0), pp=[(0.5, 12.0, -40)]),
                         2: dict(fade=7.0, pp=[(0.3, 6.0, -34), (0.62, 10.0, -38)]),
                         3: dict(fade=12.0, pp=[(0.45, 9.0, -35)]),
                         4: dict(intro=(5.0, -38, 4.0), pp=[(0.55, 14.0, -40)]),
                         5: dict(fade=10.0, pp=[(0.4, 7.0, -30)])}),
        joins=joins)

    rng = np.random.default_rng(110)
    add(name="classical-lp", kind="classical", seed=110,
        made="LP, classical, a quiet pressing: surface -62 dBFS, pianissimo bars -30..-40 dB (kept 10 dB over the surface), fade-outs into 0.8-1.5 s gaps",
        lead=6.0, tail=16.0,
        tracks=tracks(["s:A New Journey", "s:Nebula", "s:Orbital Elevator", "s:Deprecation",
                       "w:the_dangerous_symphony"],
                      {0: dict(fade=10.0, pp=[(0.4, 10.0, -36)]),
                         1: dict(fade=8.0, pp=[(0.3, 6.0, -32), (0.66, 12.0, -40)]),
                         2: dict(intro=(4.0, -36, 6.0), fade=11.0, pp=[(0.5, 8.0, -38)]),
                         3: dict(fade=9.0, pp=[(0.45, 10.0, -34)]),
                         4: dict(pp=[(0.35, 9.0, -30), (0.7, 7.0, -38)])}),
        joins=uniform_joins(rng, 4, 0.8, 1.5),
        beds=[dict(kind="surface", db=-62, crackle=2.5, clicks=0.1)])

    rng = np.random.default_rng(111)
    joins = uniform_joins(rng, 7, 6.0, 12.0, "applause")
    joins[3] = ("segue", 0.0)   # the band runs straight into the next song
    add(name="live-rock", kind="live", seed=111,
        made="live: crowd murmur -50 dBFS, applause 6-12 s (-20 dBFS) at 6 breaks, stage talk at 2, one segue",
        lead=7.0, tail=14.0, sleeve_drift=4,
        tracks=tracks(["f:chaosgod", "f:feelings", "f:escape", "f:degeneration", "f:mime", "f:metal",
                       "f:armygeddon", "f:freedom"],
                      {1: dict(intro=(2.0, -28, 2.0))}),
        joins=joins,
        beds=[dict(kind="murmur", db=-50), dict(kind="applause", db=-20, edges=True),
              dict(kind="talk", at=[1, 4], db=-22)])

    rng = np.random.default_rng(112)
    joins = uniform_joins(rng, 5, 9.0, 14.0, "applause")
    joins[2] = ("segue", 0.0)   # attacca
    add(name="live-concert", kind="live", seed=112,
        made="live, orchestra: hall murmur -56 dBFS, applause 9-14 s (-22 dBFS), coughs, one attacca segue, 2 soft intros",
        lead=8.0, tail=16.0, sleeve_drift=4,
        tracks=tracks(["w:love_theme", "w:underground", "w:siege_of_laurelmor", "w:revelation",
                       "w:casualties_of_war", "w:battle"],
                      {1: dict(intro=(3.0, -34, 4.0)), 4: dict(intro=(4.0, -36, 5.0))}),
        joins=joins,
        beds=[dict(kind="murmur", db=-56), dict(kind="applause", db=-22, edges=True, coughs=True, hush=(2.0, 4.0))])

    rng = np.random.default_rng(113)
    joins = uniform_joins(rng, 5, 6.0, 14.0, "crossfade")
    joins[1] = ("segue", 0.0)
    joins[3] = ("segue", 0.0)
    add(name="dj-mix", kind="live", seed=113,
        made="continuous mix: crossfades 6-14 s and two hard segues, no gap anywhere",
        lead=0.0, tail=0.0, sleeve_drift=2,
        tracks=tracks(["n:digital-pursuit", "n:stairs", "n:desert3", "n:calling-bogus", "n:brokenlight",
                       "n:sixtyfour_"]),
        joins=joins)

    rng = np.random.default_rng(114)
    add(name="odd-48k-24bit", kind="odd", seed=114, rate=48000, bits=24,
        made="48 kHz 24-bit: gaps 1.5-3 s of room tone at -80 dBFS",
        tracks=tracks(["w:weight_of_revenge", "w:elvish-theme", "w:wanderer", "w:frantic", "w:heroes_rite",
                       "w:northern_mountains"]),
        joins=uniform_joins(rng, 5, 1.5, 3.0),
        beds=[dict(kind="room", db=-80)])

    rng = np.random.default_rng(115)
    add(name="odd-mono", kind="odd", seed=115, channels=1,
        made="mono: digital silence gaps 1.5-2.5 s, 3 fade-outs",
        tracks=tracks(["h:hr-savino-caribbean", "h:hr-savino-ivory", "h:hr-savino-ocean", "h:hr-savino-palace",
                       "h:hr3-caves", "h:hr3-crossroads", "h:hr3-hell"],
                      {1: dict(fade=5.0), 3: dict(fade=6.0), 5: dict(fade=4.0)}),
        joins=uniform_joins(rng, 6, 1.5, 2.5))

    rng = np.random.default_rng(116)
    add(name="odd-dc-offset", kind="odd", seed=116, sox=["dcshift", "0.008"],
        made="+0.8 % DC offset (sox dcshift 0.008) over digital silence gaps of 2 s",
        tracks=tracks(["s:Enemy Unknown", "s:Media Threat", "s:Inevitable", "s:Coherence", "s:Awakening",
                       "s:Apex Aleph"]),
        joins=[("gap", 2.0)] * 5)

    rng = np.random.default_rng(117)
    add(name="odd-quiet", kind="odd", seed=117, peak_db=-20.0,
        made="peaks at -20 dBFS: digital silence gaps 1.5-3 s",
        tracks=tracks(["w:vengeful", "w:the_deep_path", "w:legends_of_the_north", "w:return_to_wesnoth",
                       "w:silvan_sanctuary", "w:northerners"]),
        joins=uniform_joins(rng, 5, 1.5, 3.0))

    rng = np.random.default_rng(118)
    add(name="odd-hiss", kind="odd", seed=118,
        made="under white hiss at -45 dBFS throughout: gaps 2 s",
        tracks=tracks(["n:desert3", "n:stairs", "n:ninesix", "n:brokenlight", "n:sixtyfour_",
                       "n:digital-pursuit"]),
        joins=[("gap", 2.0)] * 5,
        beds=[dict(kind="hiss", db=-45, shape="white")])
    return sides


# --------------------------------------------------------------- assembly

TALK = ["Thank you! Thank you very much. This next one is an old one.",
        "Are you still with us? Good. Here is a song about the road.",
        "Thanks, everybody. We will play two more for you tonight."]


def build(side, work, out_dir, truth_only=False):
    rate, ch = side["rate"], side["channels"]
    rng = np.random.default_rng(side["seed"])
    specs = side["tracks"]
    assert len(side["joins"]) == len(specs) - 1, side["name"]

    # 1. Each track, shaped as the side asks. Music buried under the side's
    # noise (surface, hiss, murmur) is a gap by any measure, and a truth
    # that put music there would be a guess: on a noisy side each track's
    # ends are cut where it sinks under the noise, and a soft intro or a
    # pianissimo bar stays AUDIBLE_DB above it.
    raw = []
    for spec in specs:
        x = load_source(spec["src"], rate, work).copy()
        raw.append(x.mean(axis=1, keepdims=True) if ch == 1 else x)
    norm_db = side["peak_db"] - 20 * np.log10(max(float(np.max(np.abs(x))) for x in raw))
    floors = [b["db"] for b in side["beds"] if b["kind"] in ("surface", "hiss", "murmur", "room")]
    floor_db = max(floors) if floors else None
    if floor_db is not None and floor_db - norm_db > TRIM_DB:
        raw = [trim_to(x, rate, floor_db - norm_db) for x in raw]

    def audible(x, atten):
        """atten (dB under the track's body), raised so that the quiet part
        stays AUDIBLE_DB above the side's noise."""
        level, _ = block_db(x, rate, 0.1)
        body = float(np.median(level[level > -70])) + norm_db
        if floor_db is not None:
            atten = max(atten, floor_db + AUDIBLE_DB - body)
        return round(atten, 1), body + atten

    audio, spans = [], []  # spans: (what, track, start, end, note) in track time
    for i, spec in enumerate(specs):
        x = raw[i]
        if "intro" in spec:
            hold, hold_db, ramp = spec["intro"]
            hold_db, at_dbfs = audible(x, hold_db)
            soft_intro(x, rate, hold, hold_db, ramp)
            spans.append(("soft-intro", i, 0.0, hold + ramp,
                          "%g s at %g dB (%.0f dBFS), %g s crescendo" % (hold, hold_db, at_dbfs, ramp)))
        for at, hold, atten in spec.get("pp", []):
            atten, at_dbfs = audible(x, atten)
            got = pianissimo(x, rate, at * len(x) / rate, hold, atten)
            if got:
                spans.append(("pianissimo", i, got[0], got[1], "%g dB (%.0f dBFS)" % (atten, at_dbfs)))
        if "fade" in spec:
            fade_out(x, rate, spec["fade"])
            spans.append(("fade-out", i, len(x) / rate - spec["fade"], len(x) / rate, ""))
        # Where the source itself starts or ends well below its own level
        # (a quiet intro, a long decay): not something this script did, but
        # it explains a late or early cut.
        level, w = block_db(x, rate, 0.1)
        body = np.median(level[level > -70]) if np.any(level > -70) else -70
        above = np.nonzero(level > body - 20)[0]
        def quiet_note(a, b):
            return "in the source, 20 dB under its body, at %.0f dBFS" % (np.median(level[a:b]) + norm_db)
        if len(above) and not any(sp[1] == i and sp[0] == "soft-intro" for sp in spans):
            if above[0] * w >= rate:
                spans.append(("quiet-start", i, 0.0, above[0] * w / rate, quiet_note(0, above[0])))
        if len(above) and not any(sp[1] == i and sp[0] == "fade-out" for sp in spans):
            tail = len(x) - (above[-1] + 1) * w
            if tail >= rate:
                spans.append(("quiet-end", i, (len(x) - tail) / rate, len(x) / rate,
                              quiet_note(above[-1] + 1, len(level))))
        for a, b in quiet_runs(x, rate):
            if not any(s[1] == i and s[0] != "quiet" and a < s[3] and b > s[2]
                       for s in spans):
                spans.append(("quiet", i, a, b, "in the source"))
        audio.append(x)

    # 2. Where each track goes.
    starts = []
    pos = int(round(side["lead"] * rate))
    for i, x in enumerate(audio):
        starts.append(pos)
        if i < len(audio) - 1:
            what, sec = side["joins"][i]
            if what == "crossfade":
                pos += len(x) - int(round(sec * rate))
            else:
                pos += len(x) + int(round(sec * rate))
    total = starts[-1] + len(audio[-1]) + int(round(side["tail"] * rate))

    ends = [s + len(x) for s, x in zip(starts, audio)]
    bounds = []  # (music end of i, music start of i+1, what)
    for i in range(len(audio) - 1):
        what = side["joins"][i][0]
        if what == "crossfade":
            mid = (starts[i + 1] + ends[i]) / 2
            bounds.append((mid, mid, "crossfade"))
        elif what == "segue":
            bounds.append((ends[i], starts[i + 1], "segue"))
        else:
            bounds.append((ends[i], starts[i + 1], what))
    name = side["name"]
    if truth_only:
        write_truth(side, os.path.join(out_dir, name + ".truth"), rate, total, starts, ends, bounds, spans)
        return total / rate

    # 3. The music, crossfades as equal-power halves of a sine.
    music = np.zeros((total, ch), np.float32)
    for i, x in enumerate(audio):
        x = x.copy()
        if i > 0 and side["joins"][i - 1][0] == "crossfade":
            n = int(round(side["joins"][i - 1][1] * rate))
            x[:n] *= np.sin(0.5 * np.pi * np.arange(n) / n).astype(np.float32)[:, None]
        if i < len(audio) - 1 and side["joins"][i][0] == "crossfade":
            n = int(round(side["joins"][i][1] * rate))
            x[-n:] *= np.cos(0.5 * np.pi * np.arange(n) / n).astype(np.float32)[:, None]
        music[starts[i]: starts[i] + len(x)] += x
    music *= db_to_gain(side["peak_db"]) / max(1e-9, float(np.max(np.abs(music))))

    # 4. What the medium and the room add.
    gain = None
    for bed in side["beds"]:
        k = bed["kind"]
        if k == "surface":
            music += shaped_noise(rng, total, ch, rate, shape_surface, bed["db"])
            if "rumble" in bed:
                music += shaped_noise(rng, total, ch, rate, shape_rumble, bed["rumble"])
            add_impulses(rng, music, rate, bed["crackle"], (-48, -30), (2, 12))
            add_impulses(rng, music, rate, bed["clicks"], (-24, -8), (10, 90))
            # The needle drops, and at the end runs in the locked groove: a
            # click every turn (33 1/3 rpm).
            drop = int(0.3 * rate)
            th = thump(rate, -20, 45)
            music[drop: drop + len(th)] += th[:, None]
            t = ends[-1] / rate + 2.0
            while t < total / rate - 0.1:
                add_impulses(rng, music, rate, 1e6, (-16, -12), (30, 60), t, t + 1.0 / rate)
                th = thump(rate, -30, 30, 0.1)
                p = int(t * rate)
                m = min(len(th), total - p)
                music[p: p + m] += th[:m, None]
                t += 1.8
        elif k == "hiss":
            shape = shape_tape_hiss if bed["shape"] == "tape" else shape_white_hiss
            music += shaped_noise(rng, total, ch, rate, shape, bed["db"])
        elif k == "room":
            music += shaped_noise(rng, total, ch, rate, shape_room, bed["db"])
        elif k == "dropouts":
            for _ in range(bed["count"]):
                i = int(rng.integers(0, len(audio)))
                a = starts[i] + int(rng.uniform(0.2, 0.8) * len(audio[i]))
                n = int(rng.uniform(0.04, 0.15) * rate)
                r = int(0.01 * rate)
                db = rng.uniform(-14, -8)
                curve = np.concatenate([np.linspace(0, db, r), np.full(n, db), np.linspace(db, 0, r)])
                music[a: a + len(curve)] *= db_to_gain(curve)[:, None]
        elif k == "pause_thumps":
            for e, s, _ in bounds:
                for p in (int(e) + int(0.15 * rate), int(s) - int(0.3 * rate)):
                    th = thump(rate, bed["db"], 80, 0.05)
                    music[p: p + len(th)] += th[:, None]
        elif k == "wobble":
            t = np.arange(total, dtype=np.float64) / rate
            db = bed["db"] * np.sin(2 * np.pi * bed["hz"] * t + rng.uniform(0, 6.3)) + \
                bed["drift_db"] * np.sin(2 * np.pi * bed["drift_hz"] * t + rng.uniform(0, 6.3))
            gain = db_to_gain(db)
        elif k == "murmur":
            m = shaped_noise(rng, total, ch, rate, shape_murmur, bed["db"])
            m *= db_to_gain(slow_gain_db(rng, total, rate, 0.7, 4.0))[:, None]
            music += m
        elif k == "applause":
            places = [(e, s) for e, s, w in bounds if w == "applause"]
            if bed.get("edges"):
                places = [(None, starts[0])] + places + [(ends[-1], None)]
            for e, s in places:
                if e is None:      # before the first song: the welcome
                    a, b = int(0.5 * rate), s - int(1.0 * rate)
                elif s is None:    # after the last: to the end of the recording
                    a, b = int(e) - int(0.3 * rate), total - int(2.0 * rate)
                else:              # from the last chord to just into the next intro
                    a = int(e) - int(0.3 * rate)
                    b = int(s) - int(rng.uniform(*bed.get("hush", (0.3, 1.5))) * rate)
                if b - a < rate:
                    continue
                clap = applause(rng, (b - a) / rate, rate, ch, bed["db"] + rng.uniform(-2, 2),
                                clappers=int(rng.integers(80, 250)))
                music[a: a + len(clap)] += clap
                if bed.get("coughs") and s is not None and e is not None:
                    for _ in range(int(rng.integers(1, 4))):
                        c = cough(rng, rate, rng.uniform(-34, -26))
                        p = int(rng.uniform(b / rate, s / rate - 0.6) * rate)
                        music[p: p + len(c)] += c[:, None]
        elif k == "talk":
            places = [b for b in bounds if b[2] == "applause"]
            for j, at in enumerate(bed["at"]):
                e, s, _ = places[min(at, len(places) - 1)]
                sp = speech(TALK[j % len(TALK)], rate, ch, bed["db"], side["seed"] + j)
                p = int((e + s) / 2 - len(sp) / 2)
                p = max(int(e) + int(2 * rate), p)
                sp = sp[: max(0, int(s) - int(0.5 * rate) - p)]
                music[p: p + len(sp)] += sp
        else:
            raise ValueError(k)
    if gain is not None:
        music *= gain[:, None]
    np.clip(music, -0.99996, 0.99996, out=music)

    # 5. The file: no dither, so digital silence stays zero.
    wav = os.path.join(out_dir, name + ".wav")
    cmd = ["sox", "-V1", "-D", "-t", "f32", "-r", str(rate), "-c", str(ch), "-",
           "-b", str(side["bits"]), "-e", "signed-integer", wav + ".part.wav"] + side["sox"]
    p = subprocess.Popen(cmd, stdin=subprocess.PIPE)
    step = 1 << 20
    for a in range(0, total, step):
        p.stdin.write(music[a: a + step].tobytes())
    p.stdin.close()
    if p.wait() != 0:
        sys.exit("sox failed writing %s" % wav)
    os.replace(wav + ".part.wav", wav)

    write_truth(side, os.path.join(out_dir, name + ".truth"), rate, total, starts, ends, bounds, spans)
    if not side["beds"] and not side["sox"]:
        check_digital_gaps(side, wav, bounds, spans)
    return total / rate


def check_digital_gaps(side, wav, bounds, spans):
    """On a side with nothing added, the file itself shows the truth: each
    gap is digital silence, and the silence stops within the 5 ms edge ramp
    of the music on either side (within 0.5 s where a fade-out or a soft
    intro makes the music round to zero). A truth off by more than the 5 ms
    ramp fails here: far inside the 0.25 s a cut is allowed."""
    raw = subprocess.run(["sox", "-V1", wav, "-t", "s32", "-"], capture_output=True, check=True).stdout
    sound = np.any(np.frombuffer(raw, dtype="<i4").reshape(-1, side["channels"]) != 0, axis=1)
    rate = side["rate"]
    shaped = {(sp[1], sp[0]) for sp in spans}
    for j, (e, s, what) in enumerate(bounds):
        if what != "gap":
            continue
        e, s = int(round(e)), int(round(s))
        before = np.nonzero(sound[e - rate: e])[0]
        after = np.nonzero(sound[s: s + rate])[0]
        early = e - (e - rate + before[-1] + 1) if len(before) else rate
        late = after[0] if len(after) else rate
        problems = []
        if np.any(sound[e:s]):
            problems.append("sound inside the gap")
        if early > (0.5 if (j, "fade-out") in shaped else 0.005) * rate:
            problems.append("silence from %d samples before the gap" % early)
        if late > (0.5 if (j + 1, "soft-intro") in shaped else 0.005) * rate:
            problems.append("silence until %d samples after the gap" % late)
        if problems:
            sys.exit("%s boundary %d: %s" % (side["name"], j + 1, ", ".join(problems)))


def mmss(seconds):
    s = int(round(seconds))
    return "%d:%02d" % (s // 60, s % 60)


def write_truth(side, path, rate, total, starts, ends, bounds, spans):
    n = len(starts)
    rng = np.random.default_rng(side["seed"] + 1000)
    floors = [b["db"] for b in side["beds"] if b["kind"] in ("surface", "hiss", "murmur", "room")]
    # The sleeve: each track from the middle of the gap before it to the
    # middle of the gap after it (the first from its music, the last to its
    # end), in whole seconds; some sleeves are a few seconds off.
    marks = [starts[0]] + [(e + s) / 2 for e, s, _ in bounds] + [ends[-1]]
    sleeve = []
    for i in range(n):
        sec = (marks[i + 1] - marks[i]) / rate
        if side["sleeve_drift"]:
            sec += float(rng.integers(-side["sleeve_drift"], side["sleeve_drift"] + 1))
        sleeve.append(mmss(sec))
    lines = [
        "# Where the music of each track starts and ends, in seconds from the",
        "# start of %s.wav, as make_corpus.py laid it. A boundary's gap runs from" % side["name"],
        "# the music end of one track to the music start of the next (equal for",
        "# a segue or crossfade); whatever lies between (silence, surface noise,",
        "# hiss, applause, talk) belongs to the gap.",
        "side %s" % side["name"],
        "kind %s" % side["kind"],
        "format %d %d %d" % (rate, side["bits"], side["channels"]),
        "made %s" % side["made"],
        "duration %.6f" % (total / rate),
        "tracks %d" % n,
        "noise_floor %s" % (max(floors) if floors else "none"),
        "lead_in_end %.6f" % (starts[0] / rate),
        "run_out_start %.6f" % (ends[-1] / rate),
        "sleeve %s" % ",".join(sleeve),
        "sleeve_drift %d" % side["sleeve_drift"],
    ]
    for i in range(n):
        lines.append("track %d %.6f %.6f %s" % (i + 1, starts[i] / rate, ends[i] / rate, side["tracks"][i]["src"]))
    for i, (e, s, what) in enumerate(bounds):
        overlap = " %.2f" % side["joins"][i][1] if what == "crossfade" else ""
        lines.append("boundary %d %.6f %.6f %s%s" % (i + 1, e / rate, s / rate, what, overlap))
    for what, i, a, b, note in spans:
        lines.append("span %s %d %.3f %.3f %s" % (what, i + 1, starts[i] / rate + a, starts[i] / rate + b, note))
    with open(path + ".part", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(path + ".part", path)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out_dir")
    ap.add_argument("--only", nargs="*", default=None, help="side names to (re)make")
    ap.add_argument("--list", action="store_true", help="print the sides and stop")
    ap.add_argument("--force", action="store_true", help="remake sides that are already there")
    ap.add_argument("--truth-only", action="store_true", help="rewrite the .truth files, not the audio")
    args = ap.parse_args()
    sides = side_list()
    if args.list:
        for s in sides:
            print("%-20s %-9s %5d Hz %2d-bit %d ch %2d tracks  %s" % (
                s["name"], s["kind"], s["rate"], s["bits"], s["channels"], len(s["tracks"]), s["made"]))
        return
    corpus = os.path.join(args.out_dir, "corpus")
    work = os.path.join(args.out_dir, "work")
    os.makedirs(corpus, exist_ok=True)
    for s in sides:
        if args.only and s["name"] not in args.only:
            continue
        done = all(os.path.exists(os.path.join(corpus, s["name"] + ext)) for ext in (".wav", ".truth"))
        if args.truth_only:
            build(s, work, corpus, truth_only=True)
            print("%-20s truth rewritten" % s["name"], flush=True)
            continue
        if done and not args.force and not args.only:
            print("%-20s already made" % s["name"], flush=True)
            continue
        seconds = build(s, work, corpus)
        print("%-20s %2d tracks %7.1f s" % (s["name"], len(s["tracks"]), seconds), flush=True)


if __name__ == "__main__":
    main()
