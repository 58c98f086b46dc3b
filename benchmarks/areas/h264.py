"""Decoding H.264: 1080p Main-profile camera footage, against FFmpeg on one thread."""

from harness import FOOTAGE, WORK, Row, command_seconds, driver_seconds, run

FRAMES = 120


def footage_stream():
    """The camera footage, three times over, as x264 codes it for Main profile with B frames and CABAC."""
    path = WORK / "footage_main.264"
    if not path.exists():
        source = WORK / "footage.y4m"
        run("ffmpeg", "-v", "error", "-y", "-stream_loop", "2", "-i", FOOTAGE, "-frames:v", FRAMES, source)
        run("x264", "--quiet", "--threads", "1", "--profile", "main", "--preset", "medium", "--crf", "20", "-o", path,
            source)
    return path


def measure():
    stream = footage_stream()
    ours = FRAMES / driver_seconds("h264tool", stream, WORK / "decoded.yuv", repeat=3)
    peer = FRAMES / command_seconds("ffmpeg", "-v", "error", "-threads", "1", "-i", stream, "-f", "null", "-",
                                    repeat=3)
    yield Row("Decoding 1080p Main camera footage", ours, peer_name="FFmpeg, one thread", peer=peer, goal=0.5)
