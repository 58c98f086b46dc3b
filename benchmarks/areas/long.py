"""Long recordings through the registered filter: the memory that they take, and whether they slow down.

These take minutes and, for a while, gigabytes of free disk, so only `./bench long` or `./bench` runs them.
"""

from areas.recording import JPEG_422, record, send
from areas.streams import transport_stream
from harness import WORK, Limit, Row, photograph_1080p, run

MEMORY_BOUND_MB = 128
FRAMES_IN_4_GIB = 690
STREAM_BYTES = 2_000_000_000
STREAM_PIECE = 188 * 5577  # as the driver cuts it


def measure():
    full = record(photograph_1080p(), 1000, stored=FRAMES_IN_4_GIB, aborts=1)
    yield Limit(f"Peak memory up to the 4 GiB limit ({FRAMES_IN_4_GIB} frames saved)", full.peak_bytes / 1e6, "MB",
                MEMORY_BOUND_MB)

    # The driver sends the file's pieces over and over; the last piece of each round is a short one.
    footage = transport_stream()
    size = footage.stat().st_size
    rounds = -(-STREAM_BYTES // size)
    stream = send("writer", footage, rounds * -(-size // STREAM_PIECE), "ts")
    if stream.aborts or stream.file_bytes < rounds * size:
        raise RuntimeError(f"the transport stream was not stored whole: {stream}")
    yield Limit("Peak memory for a 2 GB transport stream", stream.peak_bytes / 1e6, "MB", MEMORY_BOUND_MB)

    small = WORK / "small.ppm"
    run("ffmpeg", "-v", "error", "-y", "-i", photograph_1080p(), "-s", "160x120", small)
    runs = [record(small, 100_000, "rgb", JPEG_422) for _ in range(3)]
    yield Limit("Peak memory for 100,000 small JPEG frames", max(one.peak_bytes for one in runs) / 1e6, "MB",
                MEMORY_BOUND_MB)
    yield Row("The last thousand of those", 1000 / min(one.last_thousand for one in runs),
              peer_name="the first thousand", peer=1000 / min(one.first_thousand for one in runs), goal=1)
