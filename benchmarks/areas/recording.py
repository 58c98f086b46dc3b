"""Recording 1080p video through the registered filter, in each mode: against a plain file writer and the bare codecs."""

from types import SimpleNamespace

from harness import BUILD, Row, photograph_1080p, run

UNCOMPRESSED = 0, 0
JPEG_422 = 23, 25

# Name, input, format and quality, and the frames that take about a second.
COMPRESSED_MODES = [
    ("JPEG 4:2:2", "rgb", JPEG_422, 150),
    ("JPEG 4:4:4", "rgb", (10, 25), 100),
    ("JPEG 4:1:1", "rgb", (21, 25), 150),
    ("JPEG 4:2:2 from YUY2", "yuy2", JPEG_422, 150),
    ("lossless JPEG", "rgb", (10, 0), 60),
    ("JPEG 2000 at ratio 20", "rgb", (164, 20), 8),
    ("lossless JPEG 2000", "rgb", (164, 0), 4),
]


def send(way, picture, frames, layout="rgb", codec=UNCOMPRESSED):
    printed = run("wine", BUILD / "windows/bin/recording_bench.exe", way, picture.name, frames, layout, *codec)
    return SimpleNamespace(**{name: float(value) for name, value in (word.split("=") for word in printed.split())})


def record(picture, frames, *form, stored=None, aborts=0):
    """Records through the writer, and insists on a file with the frames expected and the graph's aborts."""
    outcome = send("writer", picture, frames, *form)
    if (outcome.frames, outcome.aborts) != (frames if stored is None else stored, aborts):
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

