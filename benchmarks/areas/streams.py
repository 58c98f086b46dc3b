"""Recording a 1080p H.264 transport stream through the writer, with every check it makes, against appending the
same bytes to a data set and saving it without a look at them.

The writer's figure includes what the filter graph costs to deliver the samples at all; a renderer that drops the same
samples measures that share, which the second row of each size leaves out.
"""

from harness import BUILD, FOOTAGE, WORK, Row, run

GOAL = 0.7
PIECES = [(65536, "64 KiB"), (1 << 20, "1 MiB")]
LOOPS = 9  # the footage ten times over, some 400 frames


def transport_stream():
    path = WORK / "footage.ts"
    if not path.exists():
        run("ffmpeg", "-v", "error", "-stream_loop", LOOPS, "-i", FOOTAGE, "-map", "0:v", "-c", "copy", "-f", "mpegts",
            path)
    return path


def seconds(way, stream, piece):
    printed = run("wine", BUILD / "windows/bin/recording_bench.exe", way, stream.name, piece)
    values = dict(word.split("=", 1) for word in printed.split() if "=" in word)
    return float(values["seconds"])


def measure():
    stream = transport_stream()
    megabytes = stream.stat().st_size / 1e6
    for piece, name in PIECES:
        rounds = [[seconds(way, stream, piece) for way in ("stream", "dataset", "renderer")] for _ in range(5)]
        ours, plain, graph = (min(times) for times in zip(*rounds))
        yield Row(f"Recording a 1080p transport stream in {name} pieces", megabytes / ours, unit="MB/s",
                  peer_name="data set, unchecked", peer=megabytes / plain, goal=GOAL)
        yield Row(f"The same, less the graph's delivery ({graph * 1000:.0f} ms)", megabytes / (ours - graph),
                  unit="MB/s", peer_name="data set, unchecked", peer=megabytes / plain, goal=GOAL)
