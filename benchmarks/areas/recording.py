"""Recording video through the registered filter: against a plain file writer, against the bare codecs, and at length."""

from types import SimpleNamespace

from harness import BUILD, WORK, Limit, Row, photograph_1080p, run

UNCOMPRESSED = 0, 0
JPEG_422 = 23, 25

# Name, input, format and quality, and the frames that take about a second.
COMPRESSED_MODES = [
    ("JPEG 4:2:2", "rgb", JPEG_422, 150),
    ("JPEG 4:4:4", "rgb", (10, 25), 100),
    ("JPEG 4:2:2 from YUY2", "yuy2", JPEG_422, 150),
    ("lossless JPEG", "rgb", (10, 0), 60),
    ("JPEG 2000 at ratio 20", "rgb", (164, 20), 8),
    ("lossless JPEG 2000", "rgb", (164, 0), 4),
]
MEMORY_BOUND_MB = 128
FRAMES_IN_4_GIB = 690


def send(way, picture, frames, layout="rgb", codec=UNCOMPRESSED):
    printed = run("wine", BUILD / "windows/bin/recording_bench.exe", way, picture.name, frames, layout, *codec)
    return SimpleNamespace(**{name: float(value) for name, value in (word.split("=") for word in printed.split())})


def record(picture, frames, *form, stored=None):
    """Records through the writer, and insists on a file with the frames expected."""
    outcome = send("writer", picture, frames, *form)
    if (outcome.frames, outcome.aborts) != ((stored, 1) if stored else (frames, 0)):
        raise RuntimeError(f"the recording went wrong: {outcome}")
    return outcome


def race(peer, frames, *form):
    """The best frames a second of the writer, the save included, and of its peer, taking turns."""
    picture = photograph_1080p()
    rounds = [(record(picture, frames, *form), send(peer, picture, frames, *form)) for _ in range(5)]
    return [frames / min(outcome.seconds for outcome in outcomes) for outcomes in zip(*rounds)]


def measure():
    ours, plain = race("file", 100)
    yield Row("Recording 1080p uncompressed", ours, peer_name="file writer", peer=plain, goal=0.35)
    yield Row("Recording 1080p uncompressed from YUY2", race("file", 100, "yuy2")[0])
    for name, layout, codec, frames in COMPRESSED_MODES:
        ours, bare = race("codec", frames, layout, codec)
        yield Row(f"Recording 1080p {name}", ours, peer_name="bare codec", peer=bare, goal=0.8)

    full = record(photograph_1080p(), 1000, stored=FRAMES_IN_4_GIB)
    yield Limit(f"Peak memory up to the 4 GiB limit ({FRAMES_IN_4_GIB} frames saved)", full.peak_bytes / 1e6, "MB",
                MEMORY_BOUND_MB)

    small = WORK / "small.ppm"
    run("ffmpeg", "-v", "error", "-y", "-i", photograph_1080p(), "-s", "160x120", small)
    runs = [record(small, 100_000, "rgb", JPEG_422) for _ in range(3)]
    yield Limit("Peak memory for 100,000 small JPEG frames", max(one.peak_bytes for one in runs) / 1e6, "MB",
                MEMORY_BOUND_MB)
    yield Row("The last thousand of those", 1000 / min(one.last_thousand for one in runs),
              peer_name="the first thousand", peer=1000 / min(one.first_thousand for one in runs))
