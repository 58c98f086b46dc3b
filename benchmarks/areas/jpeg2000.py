"""The JPEG 2000 encoder against opj_compress, one thread each, on a 1080p photograph.

Both are timed as whole commands, so each pays for reading the picture and writing its stream; opj_compress keeps
its defaults of 5 levels and 64x64 code-blocks, which are ours too.
"""

from harness import BUILD, Row, command_seconds, photograph_1080p

GOAL = 1.3

# Name, and the ratio that each program is given (none for lossless).
MODES = [("lossless", None), ("at ratio 20", 20)]


def sizes(ours, peer):
    return (ours.stat().st_size, peer.stat().st_size)


def measure():
    picture = photograph_1080p()
    ours_out, peer_out = picture.with_name("ours.j2k"), picture.with_name("opj.j2k")
    for name, ratio in MODES:
        extra = [] if ratio is None else [ratio]
        ours = command_seconds(BUILD / "native/bin/j2ktool", "--repeat", 1, picture, ours_out, *extra)
        peer_extra = [] if ratio is None else ["-r", ratio]
        peer = command_seconds("opj_compress", "-threads", 1, "-i", picture, "-o", peer_out, *peer_extra)
        ours_bytes, peer_bytes = sizes(ours_out, peer_out)
        yield Row(f"JPEG 2000 1080p {name} ({ours_bytes} bytes; peer {peer_bytes})", 1 / ours,
                  peer_name="opj_compress", peer=1 / peer, goal=GOAL)
