"""The vector forms of the H.264 decoder's hot kernels against their plain forms, over the work of one 1080p frame."""

from harness import Row, driver_seconds

KERNELS = [
    ("transform", "H.264 inverse transforms"),
    ("luma", "H.264 luma interpolation"),
    ("deblock", "H.264 edge filters"),
]


def measure():
    for kernel, name in KERNELS:
        plain = 1 / driver_seconds("h264kernels", kernel, "plain")
        for form in ("SSE2", "AVX2"):
            yield Row(f"{name}, {form}", 1 / driver_seconds("h264kernels", kernel, form), peer_name="plain",
                      peer=plain)
