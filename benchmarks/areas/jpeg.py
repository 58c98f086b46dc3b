"""The JPEG codec against other programs' coders on a 1080p photograph, one thread each.

The peers are programs, so both sides are timed as whole commands that read the same uncompressed picture from a file
and write what they make to a file: process start, file reading and writing are in both figures. Both run with the C
library's large allocations on huge pages, so that a program that holds a whole frame, as ours does, does not pay a
page fault for each 4 KiB of it where one that streams rows pays none.
"""

import os
import subprocess
import time

from harness import BUILD, WORK, Missing, Row, photograph_1080p, run

JPEGTOOL = BUILD / "native/bin/jpegtool"
BASELINE_422 = 23, 25
LOSSLESS = 10, 0
ROUNDS = 30


HUGE_PAGES = dict(os.environ, GLIBC_TUNABLES="glibc.malloc.hugetlb=1")


def seconds(command):
    start = time.perf_counter()
    subprocess.run([str(word) for word in command], cwd=WORK, env=HUGE_PAGES, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def race(ours, peer, rounds=ROUNDS):
    """The best frames a second of each command, taking turns so that both meet the same load."""
    times = [(seconds(ours), seconds(peer)) for _ in range(rounds)]
    return [1 / min(column) for column in zip(*times)]


def cjpeg(quality, picture, stream):
    return ["cjpeg", "-quality", quality, "-sample", "2x1", "-outfile", stream, picture]


def cjpeg_quality_at_size(picture, size):
    """The cjpeg quality whose 4:2:2 stream of the picture comes closest in size to `size` bytes."""
    stream = WORK / "cjpeg.jpg"

    def size_at(quality):
        run(*cjpeg(quality, picture, stream))
        return stream.stat().st_size

    low, high = 1, 100
    while low < high:  # the smallest quality whose stream is at least as large
        middle = (low + high) // 2
        low, high = (middle + 1, high) if size_at(middle) < size else (low, middle)
    return min({low, max(low - 1, 1)}, key=lambda quality: abs(size_at(quality) - size))


def dicom_picture(picture):
    """The picture as an uncompressed DICOM file, which is what DCMTK's coder reads."""
    bitmap, dataset = WORK / "photograph.bmp", WORK / "photograph.dcm"
    if not dataset.exists():
        run("ffmpeg", "-v", "error", "-y", "-i", picture, bitmap)
        run("img2dcm", "-i", "BMP", bitmap, dataset)
    return dataset


def decoder_built():
    try:
        run(JPEGTOOL, "decode", WORK / "ours-422.jpg", WORK / "decoded.ppm")
        return True
    except RuntimeError:
        return False


def measure():
    picture = photograph_1080p()

    ours = [JPEGTOOL, "encode", picture, WORK / "ours-422.jpg", *BASELINE_422]
    run(*ours)
    quality = cjpeg_quality_at_size(picture, (WORK / "ours-422.jpg").stat().st_size)
    speeds = race(ours, cjpeg(quality, picture, WORK / "cjpeg.jpg"))
    yield Row("JPEG baseline 4:2:2 encoding, 1080p", speeds[0], peer_name=f"cjpeg -quality {quality}", peer=speeds[1],
              goal=0.75)

    ours = [JPEGTOOL, "encode", picture, WORK / "ours-lossless.jpg", *LOSSLESS]
    peer = ["dcmcjpeg", "+e1", dicom_picture(picture), WORK / "dcmtk-lossless.dcm"]
    speeds = race(ours, peer, rounds=10)
    yield Row("Lossless JPEG encoding, 1080p", speeds[0], peer_name="dcmcjpeg", peer=speeds[1], goal=3.0)

    if decoder_built():
        ours = [JPEGTOOL, "decode", WORK / "ours-422.jpg", WORK / "ours-decoded.ppm"]
        peer = ["djpeg", "-outfile", WORK / "djpeg-decoded.ppm", WORK / "ours-422.jpg"]
        speeds = race(ours, peer)
        yield Row("JPEG baseline 4:2:2 decoding, 1080p", speeds[0], peer_name="djpeg", peer=speeds[1], goal=0.75)
    else:
        yield Missing("JPEG baseline 4:2:2 decoding, 1080p", goal=0.75)
