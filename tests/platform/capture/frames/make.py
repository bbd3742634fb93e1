#!/usr/bin/env python3
"""Remakes the camera frames and the pictures ffmpeg reads from them (see README.md)."""
import os
import shutil
import subprocess
import sys
import tempfile

SIZES = [(64, 48), (23, 17)]
# Our name, the ffmpeg pixel format the frame is written in, the one ffmpeg reads it as.
PLAIN = [
    ("bgr24", "bgr24"), ("rgb24", "rgb24"), ("yuyv", "yuyv422"), ("uyvy", "uyvy422"),
    ("yvyu", "yvyu422"), ("nv12", "nv12"), ("yu12", "yuv420p"), ("rgb565", "rgb565le"),
    ("grey", "gray"),
]
TMP = tempfile.mkdtemp()
BAYER = {"bggr": "bayer_bggr8", "gbrg": "bayer_gbrg8", "grbg": "bayer_grbg8", "rggb": "bayer_rggb8"}


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args], check=True)


def read_as_bgr(raw, fmt, w, h, out):
    ffmpeg("-f", "rawvideo", "-pix_fmt", fmt, "-s", f"{w}x{h}", "-i", raw, "-f", "rawvideo",
           "-pix_fmt", "bgr24", out)
    if (w, h) == (64, 48):
        at_channel_size(raw, fmt, w, h, out.replace(".bgr", "-320x240.bgr"))


def at_channel_size(raw, fmt, w, h, out, demuxer="rawvideo"):
    """ffmpeg's reading of a frame at the 320 x 240 a channel asks for, each 10 x 10 block of it
    averaged to one pixel (32 x 24), as the test averages the library's picture."""
    tmp = os.path.join(TMP, "channel.bgr")
    args = ["-f", demuxer] + (["-pix_fmt", fmt, "-s", f"{w}x{h}"] if demuxer == "rawvideo" else [])
    ffmpeg(*args, "-i", raw, "-vf", "scale=320:240", "-f", "rawvideo", "-pix_fmt", "bgr24", tmp)
    pic = open(tmp, "rb").read()
    avg = bytearray()
    for by in range(24):
        for bx in range(32):
            for k in range(3):
                total = sum(pic[((by * 10 + y) * 320 + bx * 10 + x) * 3 + k]
                            for y in range(10) for x in range(10))
                avg.append((total + 50) // 100)
    open(out, "wb").write(bytes(avg))


def main(folder):
    os.chdir(folder)
    for w, h in SIZES:
        s = f"{w}x{h}"
        src = os.path.join(TMP, f"source-{s}.rgb")
        # A smooth picture with saturated colours, dark and light parts, different top and bottom.
        ffmpeg("-f", "lavfi", "-i", f"color=black:s={s},format=rgb24", "-vf",
               "geq=r='255*X/W':g='255*(1-Y/H)':b='128+127*sin(X/11+Y/7)'",
               "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", src)
        for name, fmt in PLAIN:
            raw = f"{name}-{s}.raw"
            ffmpeg("-f", "rawvideo", "-pix_fmt", "rgb24", "-s", s, "-i", src, "-f", "rawvideo",
                   "-pix_fmt", fmt, raw)
            read_as_bgr(raw, fmt, w, h, f"{name}-{s}.bgr")
        cw, ch = (w + 1) // 2, (h + 1) // 2
        # YV12: YU12 with its chroma planes swapped; ffmpeg reads the YU12 frame.
        yu12 = open(f"yu12-{s}.raw", "rb").read()
        y, u, v = yu12[:w * h], yu12[w * h:w * h + cw * ch], yu12[w * h + cw * ch:]
        open(f"yv12-{s}.raw", "wb").write(y + v + u)
        read_as_bgr(f"yu12-{s}.raw", "yuv420p", w, h, f"yv12-{s}.bgr")
        # NV16: 4:2:2 planar with the chroma planes interleaved; ffmpeg reads the planar frame.
        p422 = os.path.join(TMP, f"yuv422p-{s}.raw")
        ffmpeg("-f", "rawvideo", "-pix_fmt", "rgb24", "-s", s, "-i", src, "-f", "rawvideo",
               "-pix_fmt", "yuv422p", p422)
        data = open(p422, "rb").read()
        y, u, v = data[:w * h], data[w * h:w * h + cw * h], data[w * h + cw * h:]
        uv = bytearray()
        for row in range(h):
            for x in range(cw):
                uv += bytes((u[row * cw + x], v[row * cw + x]))
        open(f"nv16-{s}.raw", "wb").write(y + bytes(uv))
        read_as_bgr(p422, "yuv422p", w, h, f"nv16-{s}.bgr")
        # JPEG, as ffmpeg writes it for a camera and decodes it. At an odd width ffmpeg's reading of
        # subsampled chroma drifts (10 levels from the picture where libjpeg-turbo's is 5), so that
        # one keeps its chroma whole.
        sampling = "yuvj422p" if w % 2 == 0 else "yuvj444p"
        ffmpeg("-f", "rawvideo", "-pix_fmt", "rgb24", "-s", s, "-i", src, "-c:v", "mjpeg",
               "-pix_fmt", sampling, "-q:v", "2", "-frames:v", "1", "-f", "mjpeg", f"mjpeg-{s}.raw")
        ffmpeg("-f", "mjpeg", "-i", f"mjpeg-{s}.raw", "-f", "rawvideo", "-pix_fmt", "bgr24",
               f"mjpeg-{s}.bgr")
        if (w, h) == (64, 48):
            at_channel_size(f"mjpeg-{s}.raw", None, w, h, f"mjpeg-{s}-320x240.bgr", "mjpeg")
        # Bayer mosaics sampled from the picture (8-bit sensors come in even sizes only).
        if w % 2 == 0 and h % 2 == 0:
            rgb = open(src, "rb").read()
            for name, fmt in BAYER.items():
                mosaic = bytearray()
                for row in range(h):
                    for x in range(w):
                        site = name[(row % 2) * 2 + x % 2]
                        mosaic.append(rgb[(row * w + x) * 3 + "rgb".index(site)])
                open(f"{name}-{s}.raw", "wb").write(bytes(mosaic))
                read_as_bgr(f"{name}-{s}.raw", fmt, w, h, f"{name}-{s}.bgr")


try:
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
finally:
    shutil.rmtree(TMP)
