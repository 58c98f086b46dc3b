"""What the benchmarks share: real camera content, timing, and the rows of the table."""

import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

BUILD = Path(__file__).resolve().parent.parent / "build"
WORK = BUILD / "bench"

_SAMPLES = Path("/usr/share/forensics-samples/original-files")
PHOTOGRAPH = _SAMPLES / "pic2/IMG_20200608_111614.jpg"
FOOTAGE = _SAMPLES / "movie1/VID_20191220_170832.mp4"  # 1920x1080, 41 frames


@dataclass
class Row:
    """One line of the table. Speeds are in `unit`, and more is better."""

    name: str
    ours: float
    unit: str = "frames/s"
    peer_name: str = ""
    peer: float = 0
    goal: float = 0

    def __str__(self):
        cells = [self.name, f"{self.ours:.1f} {self.unit}", "", "", ""]
        if self.peer:
            cells[2:4] = f"{self.peer_name}: {self.peer:.1f}", f"{self.ours / self.peer:.2f}"
        if self.goal:
            cells[4] = f"{self.goal:g}" + (" (missed)" if self.ours < self.goal * self.peer else "")
        return "| " + " | ".join(cells) + " |"


@dataclass
class Missing:
    """A line of the table for something that cannot be measured yet."""

    name: str
    goal: float = 0

    def __str__(self):
        return f"| {self.name} | not built | | | {self.goal:g} |"


@dataclass
class Limit:
    """A line of the table for a figure that has to stay under a bound."""

    name: str
    ours: float
    unit: str
    bound: float

    def __str__(self):
        verdict = "" if self.ours < self.bound else " (missed)"
        return f"| {self.name} | {self.ours:.3g} {self.unit} | | | under {self.bound:g}{verdict} |"


def run(*command):
    """Runs a command in the work folder and returns all that it printed."""
    WORK.mkdir(parents=True, exist_ok=True)
    done = subprocess.run([str(word) for word in command], cwd=WORK, text=True, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        raise RuntimeError(f"{command[0]} failed:\n{done.stdout}")
    return done.stdout


def command_seconds(*command, repeat=5):
    """The best wall-clock time of a whole command."""

    def once():
        start = time.perf_counter()
        run(*command)
        return time.perf_counter() - start

    return min(once() for _ in range(repeat))


def driver_seconds(driver, *arguments, repeat=10):
    """The best time of one run in memory, as one of our native drivers reports it."""
    return float(run(BUILD / "native/bin" / driver, "--repeat", repeat, *arguments).split()[-1])


def photograph_1080p():
    """A 1920x1080 colour photograph, as a PPM file."""
    path = WORK / "photograph.ppm"
    if not path.exists():
        run("ffmpeg", "-v", "error", "-i", PHOTOGRAPH, "-vf", "scale=1920:1440,crop=1920:1080", path)
    return path
