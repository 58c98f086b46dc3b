"""Runs the benchmarks of the given areas, or of all, and prints one table.

An area is a module in areas/ whose measure() yields harness.Row values.
"""

import importlib
import sys
from pathlib import Path


def main():
    known = sorted(path.stem for path in (Path(__file__).parent / "areas").glob("*.py"))
    chosen = sys.argv[1:] or known
    if not set(chosen) <= set(known):
        sys.exit(f"usage: ./bench [{' | '.join(known)}]...")

    print("| Measure | Ours | Peer | Ratio | Goal |\n|---|---|---|---|---|")
    for area in chosen:
        for row in importlib.import_module(f"areas.{area}").measure():
            print(row, flush=True)


if __name__ == "__main__":
    main()
