"""same_values.py LIST: prints where pydicom or DCMTK read a file and its copy differently.

Each line of LIST names the two, with a tab between them.
"""
import re
import subprocess
import sys
import warnings

import pydicom

LOSSY_COMPRESSION = 0x00282110
PIXEL_DATA = 0x7FE00010


def differences(original, copy, where=""):
    for tag in sorted(set(original.keys()) | set(copy.keys())):
        if tag.element == 0 or (tag == LOSSY_COMPRESSION and copy[tag].value == "01"):
            continue
        if tag not in original or tag not in copy:
            yield f"{where}{tag} is on one side only"
        elif original[tag].VR == "SQ" and len(original[tag].value) == len(copy[tag].value):
            for old, new in zip(original[tag].value, copy[tag].value):
                yield from differences(old, new, f"{where}{tag}")
        elif value_of(original, tag) != value_of(copy, tag):
            yield f"{where}{tag} differs"


def value_of(data_set, tag):
    value = data_set[tag].value
    if not isinstance(value, bytes):
        return value
    value += b"\0" * (len(value) % 2)
    if data_set[tag].VR == "OW" and not data_set.read_little_endian:
        return bytes(value[index ^ 1] for index in range(len(value)))
    return value


def dump(path):
    """DCMTK's lines without what a change of encoding may change."""
    run = subprocess.run(["dcmdump", "-q", "+L", "+uc", "+vr", path], capture_output=True, encoding="latin-1")
    lines = re.findall(r"^( *\((\w{4}),(\w{4})\)) (\S\S) (.*?) +#[^#]*$", run.stdout, re.MULTILINE)
    return run.returncode == 0 and [
        (place, None if vr in ("SQ", "na") else value) for place, group, element, vr, value in lines
        if group != "0002" and element not in ("0000", "e00d", "e0dd")
        and int(group + element, 16) != LOSSY_COMPRESSION]


def main():
    warnings.simplefilter("ignore")
    for line in open(sys.argv[1], encoding="utf-8"):
        original, copy = (path.strip("'") for path in line.rstrip("\n").split("\t"))
        for difference in differences(pydicom.dcmread(original), pydicom.dcmread(copy)):
            print(original, difference)
        expected, actual = dump(original), dump(copy)
        if actual is False or (expected and expected != actual):
            print(original, "differs in DCMTK")


if __name__ == "__main__":
    main()
