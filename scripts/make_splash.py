#!/usr/bin/env python3
"""Draws Quaver's splash picture (bitmap 104): 520 x 317 pixels in 16 colours, written as XPM.

The picture is the program's name beside a quaver note, what the program is for, its version
and a synthetic earthquake record (quiet noise, the P arrival, the larger S waves, the surface
waves and the coda) on a chart grid. Everything is computed here, with a stroke font of our
own and a fixed pseudo-random sequence, so the same picture comes out on every machine:

    scripts/make_splash.py resources/bitmaps/splash.xpm [--png preview.png]

Shapes are rendered with 4 x 4 subsamples per pixel, blended in full colour and then mapped to
the nearest colour of the fixed 16-colour palette, which holds the blends that the edges need.
"""

import argparse
import math
import struct
import zlib

WIDTH, HEIGHT = 520, 317
SUB = 4  # subsamples per pixel along each axis
VERSION = "0.9.1"

BACKGROUND = (14, 26, 58)
GRID = (27, 45, 86)
GRID_MAJOR = (40, 64, 112)
FRAME = (92, 124, 176)
TRACE = (255, 214, 64)
WHITE = (246, 244, 236)
SUBTITLE = (150, 190, 236)
MARKER = (236, 92, 70)
CAPTION = (128, 146, 176)


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


# The blends at one and two thirds let the edges of lines and letters stay smooth.
PALETTE = [
    BACKGROUND, GRID, GRID_MAJOR, FRAME, CAPTION,
    TRACE, mix(BACKGROUND, TRACE, 2 / 3), mix(BACKGROUND, TRACE, 1 / 3),
    WHITE, mix(BACKGROUND, WHITE, 2 / 3), mix(BACKGROUND, WHITE, 1 / 3),
    SUBTITLE, mix(BACKGROUND, SUBTITLE, 1 / 2),
    MARKER, mix(BACKGROUND, MARKER, 1 / 2),
    (0, 0, 0),
]
assert len(PALETTE) == 16 and len(set(PALETTE)) == 16
PIXEL_CHARS = ".:+#@*oO=-%&xXrk"


# --- Stroke font -----------------------------------------------------------------------------
# Glyphs in units where the capitals are 10 high and the lower case 7, baseline at 0, y upward.
# A glyph is (width, strokes); a stroke is a list of points, and ("arc", cx, cy, rx, ry, a0, a1)
# inside that list stands for the points of an elliptic arc from angle a0 to a1 in degrees.

def arc(cx, cy, rx, ry, a0, a1):
    return ("arc", cx, cy, rx, ry, a0, a1)


GLYPHS = {
    "Q": (8, [[arc(4, 5, 4, 5, 0, 360)], [(5.0, 2.4), (8.4, -1.0)]]),
    "S": (5.6, [[arc(2.8, 7.5, 2.8, 2.5, 25, 270), arc(2.8, 2.5, 2.8, 2.5, 90, -155)]]),
    "V": (7, [[(0, 10), (3.5, 0), (7, 10)]]),
    "P": (5.7, [[(0, 0), (0, 10), (3, 10), arc(3, 7.5, 2.7, 2.5, 90, -90), (0, 5)]]),
    "u": (5, [[(0, 7), (0, 2.5), arc(2.5, 2.5, 2.5, 2.5, 180, 360), (5, 7)], [(5, 7), (5, 0)]]),
    "a": (5.4, [[arc(2.7, 3.5, 2.7, 3.5, 0, 360)], [(5.4, 7), (5.4, 0)]]),
    "v": (5.4, [[(0, 7), (2.7, 0), (5.4, 7)]]),
    "e": (5.4, [[(0, 3.5), (5.4, 3.5), arc(2.7, 3.5, 2.7, 3.5, 0, 320)]]),
    "r": (4.4, [[(0, 7), (0, 0)], [arc(3.4, 3.7, 3.4, 3.2, 180, 70)]]),
    "i": (0, [[(0, 0), (0, 7)], [(0, 9.4), (0, 9.4)]]),
    "s": (4.6, [[arc(2.3, 5.25, 2.3, 1.75, 30, 270), arc(2.3, 1.75, 2.3, 1.75, 90, -150)]]),
    "m": (7.6, [[(0, 0), (0, 7)],
                [(0, 4.8), arc(1.9, 4.8, 1.9, 2.2, 180, 0), (3.8, 0)],
                [(3.8, 4.8), arc(5.7, 4.8, 1.9, 2.2, 180, 0), (7.6, 0)]]),
    "c": (5.0, [[arc(2.7, 3.5, 2.7, 3.5, 40, 320)]]),
    "w": (7.6, [[(0, 7), (1.9, 0), (3.8, 6.2), (5.7, 0), (7.6, 7)]]),
    "f": (3.8, [[(1.2, 0), (1.2, 8.2), arc(3.2, 8.2, 2.0, 1.8, 180, 30)], [(0, 7), (3.4, 7)]]),
    "o": (5.6, [[arc(2.8, 3.5, 2.8, 3.5, 0, 360)]]),
    "n": (5.2, [[(0, 0), (0, 7)], [(0, 4.6), arc(2.6, 4.6, 2.6, 2.4, 180, 0), (5.2, 0)]]),
    "0": (5.6, [[arc(2.8, 5, 2.8, 5, 0, 360)]]),
    "9": (5.6, [[arc(2.8, 6.9, 2.8, 3.1, 0, 360)],
                [(5.6, 6.9), (5.6, 3.2), arc(2.8, 3.2, 2.8, 3.2, 0, -140)]]),
    "1": (2.4, [[(0, 8), (2.4, 10), (2.4, 0)]]),
    ".": (0, [[(0, 0.2), (0, 0.2)]]),
    " ": (1.5, []),
}


def stroke_points(stroke):
    points = []
    for item in stroke:
        if isinstance(item, tuple) and item and item[0] == "arc":
            _, cx, cy, rx, ry, a0, a1 = item
            steps = max(8, int(abs(a1 - a0) / 6))
            for k in range(steps + 1):
                a = math.radians(a0 + (a1 - a0) * k / steps)
                points.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
        else:
            points.append(item)
    return points


def text_width(text, gap):
    return sum(GLYPHS[ch][0] for ch in text) + gap * (len(text) - 1)


def text_polylines(text, x, baseline, unit, gap):
    """Polylines in pixels for text starting at x (stroke centres) on baseline."""
    lines = []
    pen = 0.0
    for ch in text:
        width, strokes = GLYPHS[ch]
        for stroke in strokes:
            lines.append([(x + (pen + px) * unit, baseline - py * unit)
                          for px, py in stroke_points(stroke)])
        pen += width + gap
    return lines


# --- Rendering ---------------------------------------------------------------------------------

class Layer:
    """Coverage of one colour on the subsample grid."""

    def __init__(self, colour):
        self.colour = colour
        self.bits = bytearray(WIDTH * SUB * HEIGHT * SUB)
        self.box = None  # pixels touched: x0, y0, x1, y1

    def touch(self, xa, ya, xb, yb):
        box = (xa // SUB, ya // SUB, xb // SUB + 1, yb // SUB + 1)
        if self.box is None:
            self.box = box
        else:
            self.box = (min(self.box[0], box[0]), min(self.box[1], box[1]),
                        max(self.box[2], box[2]), max(self.box[3], box[3]))

    def segment(self, p, q, width):
        r = width / 2 * SUB
        x0, y0 = p[0] * SUB, p[1] * SUB
        x1, y1 = q[0] * SUB, q[1] * SUB
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy
        r2 = r * r
        row = WIDTH * SUB
        xa = max(0, int(math.floor(min(x0, x1) - r)))
        xb = min(row - 1, int(math.ceil(max(x0, x1) + r)))
        ya = max(0, int(math.floor(min(y0, y1) - r)))
        yb = min(HEIGHT * SUB - 1, int(math.ceil(max(y0, y1) + r)))
        self.touch(xa, ya, xb, yb)
        bits = self.bits
        for sy in range(ya, yb + 1):
            cy = sy + 0.5
            base = sy * row
            for sx in range(xa, xb + 1):
                cx = sx + 0.5
                t = 0.0
                if length2 > 0:
                    t = ((cx - x0) * dx + (cy - y0) * dy) / length2
                    t = 0.0 if t < 0 else 1.0 if t > 1 else t
                ex = cx - (x0 + t * dx)
                ey = cy - (y0 + t * dy)
                if ex * ex + ey * ey <= r2:
                    bits[base + sx] = 1

    def polyline(self, points, width):
        for p, q in zip(points, points[1:]):
            self.segment(p, q, width)
        if len(points) == 1:
            self.segment(points[0], points[0], width)

    def ellipse(self, centre, rx, ry, angle):
        """A filled ellipse turned by angle degrees."""
        c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
        reach = max(rx, ry)
        row = WIDTH * SUB
        xa, xb = int((centre[0] - reach) * SUB), int((centre[0] + reach) * SUB) + 1
        ya, yb = int((centre[1] - reach) * SUB), int((centre[1] + reach) * SUB) + 1
        self.touch(xa, ya, xb, yb)
        for sy in range(ya, yb + 1):
            for sx in range(xa, xb + 1):
                px = (sx + 0.5) / SUB - centre[0]
                py = (sy + 0.5) / SUB - centre[1]
                u = px * c + py * s
                v = -px * s + py * c
                if (u / rx) ** 2 + (v / ry) ** 2 <= 1:
                    self.bits[sy * row + sx] = 1

    def coverage(self, x, y):
        row = WIDTH * SUB
        total = 0
        for sy in range(y * SUB, y * SUB + SUB):
            base = sy * row + x * SUB
            total += sum(self.bits[base:base + SUB])
        return total / (SUB * SUB)


def blend(image, layer):
    if layer.box is None:
        return
    x0, y0, x1, y1 = layer.box
    for y in range(max(0, y0), min(HEIGHT, y1 + 1)):
        for x in range(max(0, x0), min(WIDTH, x1 + 1)):
            c = layer.coverage(x, y)
            if c > 0:
                image[y][x] = tuple(image[y][x][i] + (layer.colour[i] - image[y][x][i]) * c
                                    for i in range(3))


# --- The seismogram ----------------------------------------------------------------------------

class Lcg:
    """A fixed pseudo-random sequence, the same on every platform and Python version."""

    def __init__(self, seed):
        self.state = seed

    def uniform(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return (self.state >> 11) / float(1 << 53)

    def gauss(self):
        return sum(self.uniform() for _ in range(12)) - 6.0


def envelope(t, onset, rise, decay):
    if t < onset:
        return 0.0
    if t < onset + rise:
        return (t - onset) / rise
    return math.exp(-(t - onset - rise) / decay)


def earthquake(count):
    """A synthetic local earthquake record; t runs from 0 to 1 across the chart."""
    rng = Lcg(20100227)
    noise = 0.0
    samples = []
    for k in range(count):
        t = k / (count - 1)
        noise = 0.7 * noise + 0.3 * rng.gauss()
        p = envelope(t, 0.17, 0.006, 0.07) * 0.32
        s = envelope(t, 0.36, 0.012, 0.09) * 0.75
        surface = envelope(t, 0.47, 0.05, 0.14)
        v = 0.035 * noise
        v += p * (math.sin(2 * math.pi * 95 * t) + 0.8 * rng.gauss() * 0.5)
        v += s * (math.sin(2 * math.pi * 52 * t + 0.6) + 0.5 * rng.gauss() * 0.5)
        # Surface waves: dispersed, their period shortening as they arrive.
        if t > 0.47:
            phase = 2 * math.pi * (18 * (t - 0.47) + 60 * (t - 0.47) ** 2)
            v += surface * math.sin(phase) * 0.95
        # The coda: scattered energy dying away.
        v += envelope(t, 0.36, 0.02, 0.25) * 0.12 * rng.gauss()
        samples.append(v)
    peak = max(abs(v) for v in samples)
    return [v / peak for v in samples]


# --- The picture -------------------------------------------------------------------------------

CHART_LEFT, CHART_RIGHT = 24, 496
CHART_TOP, CHART_BOTTOM = 140, 286
P_AT, S_AT = 0.17, 0.36


def draw_background(image):
    for y in range(HEIGHT):
        for x in range(WIDTH):
            image[y][x] = BACKGROUND
    for x in range(CHART_LEFT, CHART_RIGHT + 1, 59):
        colour = GRID_MAJOR if (x - CHART_LEFT) % 236 == 0 else GRID
        for y in range(CHART_TOP, CHART_BOTTOM + 1):
            image[y][x] = colour
    middle = (CHART_TOP + CHART_BOTTOM) // 2
    for y in (CHART_TOP, middle - 36, middle, middle + 36, CHART_BOTTOM):
        colour = GRID_MAJOR if y in (CHART_TOP, middle, CHART_BOTTOM) else GRID
        for x in range(CHART_LEFT, CHART_RIGHT + 1):
            image[y][x] = colour
    for x in range(WIDTH):
        image[0][x] = image[HEIGHT - 1][x] = FRAME
    for y in range(HEIGHT):
        image[y][0] = image[y][WIDTH - 1] = FRAME


def draw_markers(image, layer):
    """Dashed lines at the P and S arrivals, labelled above the chart."""
    for at, label in ((P_AT, "P"), (S_AT, "S")):
        x = round(CHART_LEFT + at * (CHART_RIGHT - CHART_LEFT)) - 2
        for y in range(CHART_TOP + 1, CHART_BOTTOM):
            if (y // 4) % 2 == 0:
                image[y][x] = MARKER
        for line in text_polylines(label, x + 5, CHART_TOP + 14, 1.0, 2):
            layer.polyline(line, 1.7)


def draw_note(layer, x, baseline, height):
    """A quaver: a filled head on the baseline, a stem and a flag."""
    head_rx, head_ry = height * 0.2, height * 0.135
    head = (x + head_rx, baseline - head_ry)
    layer.ellipse(head, head_rx, head_ry, -24)
    stem_x = head[0] + head_rx * 0.86
    top = baseline - height
    layer.polyline([(stem_x, head[1] - head_ry * 0.2), (stem_x, top)], height * 0.075)
    flag = []
    for k in range(25):
        t = k / 24
        # A curve that leaves the top of the stem, swells to the right and turns down.
        fx = stem_x + height * 0.34 * math.sin(t * math.pi * 0.6)
        fy = top + height * (0.5 * t + 0.06 * math.sin(t * math.pi))
        flag.append((fx, fy))
    layer.polyline(flag, height * 0.075)


def render():
    image = [[BACKGROUND] * WIDTH for _ in range(HEIGHT)]
    draw_background(image)

    title = Layer(WHITE)
    unit = 4.6
    draw_note(title, 26, 92, 62)
    for line in text_polylines("Quaver", 92, 92, unit, 2.7):
        title.polyline(line, 6.4)

    subtitle = Layer(SUBTITLE)
    for line in text_polylines("Seismic waveform viewer", 94, 120, 1.45, 2.3):
        subtitle.polyline(line, 2.0)

    caption = Layer(CAPTION)
    version = "Version " + VERSION
    x = CHART_RIGHT - text_width(version, 2.3) * 1.2
    for line in text_polylines(version, x, 306, 1.2, 2.3):
        caption.polyline(line, 1.6)

    markers = Layer(MARKER)
    draw_markers(image, markers)

    trace = Layer(TRACE)
    samples = earthquake((CHART_RIGHT - CHART_LEFT - 8) * 4)
    middle = (CHART_TOP + CHART_BOTTOM) / 2
    amplitude = (CHART_BOTTOM - CHART_TOP) / 2 - 6
    span = CHART_RIGHT - CHART_LEFT - 8
    points = [(CHART_LEFT + 4 + span * k / (len(samples) - 1), middle - amplitude * v)
              for k, v in enumerate(samples)]
    trace.polyline(points, 1.3)

    for layer in (markers, trace, title, subtitle, caption):
        blend(image, layer)
    return image


def quantise(image):
    def nearest(rgb):
        return min(range(len(PALETTE)),
                   key=lambda i: sum((rgb[c] - PALETTE[i][c]) ** 2 for c in range(3)))

    cache = {}
    rows = []
    for line in image:
        row = []
        for rgb in line:
            key = tuple(round(v) for v in rgb)
            if key not in cache:
                cache[key] = nearest(key)
            row.append(cache[key])
        rows.append(row)
    return rows


def write_xpm(path, rows):
    out = ["/* XPM */",
           "/* Quaver's splash picture, drawn by scripts/make_splash.py */",
           "static const char *const splash_xpm[] = {",
           f'"{WIDTH} {HEIGHT} {len(PALETTE)} 1",']
    for ch, (r, g, b) in zip(PIXEL_CHARS, PALETTE):
        out.append(f'"{ch} c #{r:02X}{g:02X}{b:02X}",')
    for k, row in enumerate(rows):
        text = "".join(PIXEL_CHARS[i] for i in row)
        out.append(f'"{text}"' + ("," if k < len(rows) - 1 else "};"))
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out) + "\n")


def write_png(path, rows):
    raw = b"".join(b"\0" + bytes(c for i in row for c in PALETTE[i]) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("xpm", help="the XPM file to write")
    parser.add_argument("--png", help="also write a PNG preview here")
    args = parser.parse_args()
    rows = quantise(render())
    write_xpm(args.xpm, rows)
    if args.png:
        write_png(args.png, rows)


if __name__ == "__main__":
    main()
