"""write_frames.py FILE PREFIX: writes each frame of a native DICOM file as PREFIX<n>.pnm, going by its labels."""

import sys

import numpy
import pydicom
from pydicom.pixel_data_handlers.util import apply_color_lut, convert_color_space

data_set = pydicom.dcmread(sys.argv[1])
pixels = data_set.pixel_array
largest = 2**data_set.BitsAllocated - 1

match data_set.PhotometricInterpretation:
    case "PALETTE COLOR":
        pixels = apply_color_lut(pixels, data_set) >> 8
    case "YBR_FULL" | "YBR_FULL_422":
        pixels = convert_color_space(pixels, "YBR_FULL", "RGB")
    case "MONOCHROME1":
        pixels = largest - pixels
    case other:
        assert other in ("MONOCHROME2", "RGB"), other

frames = pixels.reshape(int(data_set.NumberOfFrames), data_set.Rows, data_set.Columns, -1)
for number, frame in enumerate(frames):
    header = f"P{6 if frame.shape[2] == 3 else 5} {data_set.Columns} {data_set.Rows} {largest}\n"
    with open(f"{sys.argv[2]}{number}.pnm", "wb") as file:
        file.write(header.encode() + frame.astype(">u2" if largest > 255 else numpy.uint8).tobytes())
