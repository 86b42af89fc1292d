#!/usr/bin/python3
"""Draws the discovery page's two logos into source/gui/resources/, 8-bit RGBA on a transparent
ground, in the editor's palette (gui/views/EditorStyle) and its typeface, DejaVu Sans (the font the
build embeds):

  logoOrvane.png  1000 x 570  the maker's mark: a sound source radiating to both sides, above
                              "Orvane" and a letter-spaced "ACOUSTICS"
  logoAvid.png    1024 x 338  the product's own mark for the upper pane (it names no other
                              company): "Zonegram" over a strip of loudspeaker map (nodes linked
                              into triangles, one lit, with a position in it) and "LIVE"

The page fits each into its pane by width and shows it small (the lower at about an eighth of
this size, the upper at about a sixth), so the names run across the whole width and every stroke
is heavy enough to keep a pixel or two there. Shapes are drawn four times larger and scaled down,
which gives them smooth edges. Needs Debian's python3-pil and
fonts-dejavu-core; run again only to change the artwork, and commit the PNGs it writes:

    /usr/bin/python3 scripts/draw_logos.py
"""
import math
import os

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SUPERSAMPLE = 4

# Palette entries of the editor (ARGB FFrrggbb there).
WHITE = (0xFF, 0xFF, 0xFF, 0xFF)             # foreground
TEXT = (0x99, 0xA1, 0xB0, 0xFF)              # text
SLIDER_TRACK = (0xBB, 0xC0, 0xCA, 0xFF)      # sliderTrack
MAP_A = (0x59, 0x84, 0xD6, 0xFF)             # mapA
MAP_B = (0xCE, 0x8D, 0x24, 0xFF)             # mapB


class Canvas:
    """A transparent RGBA drawing at SUPERSAMPLE times the logo's size, in the logo's units."""

    def __init__(self, width, height):
        self.size = (width, height)
        self.image = Image.new("RGBA", (width * SUPERSAMPLE, height * SUPERSAMPLE), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.image)

    @staticmethod
    def s(v):
        return round(v * SUPERSAMPLE)

    def disc(self, cx, cy, r, fill):
        s = self.s
        self.draw.ellipse((s(cx - r), s(cy - r), s(cx + r), s(cy + r)), fill=fill)

    def ring(self, cx, cy, r, width, colour, start=0, end=360):
        """A stroke of the given width centred on the circle of radius r, from start to end degrees
        (clockwise from three o'clock)."""
        s = self.s
        outer = r + width / 2
        box = (s(cx - outer), s(cy - outer), s(cx + outer), s(cy + outer))
        if end - start >= 360:
            self.draw.ellipse(box, outline=colour, width=s(width))
        else:
            self.draw.arc(box, start, end, fill=colour, width=s(width))
            # Round ends.
            for a in (start, end):
                t = math.radians(a)
                self.disc(cx + r * math.cos(t), cy + r * math.sin(t), width / 2, colour)

    def line(self, a, b, width, colour):
        s = self.s
        self.draw.line((s(a[0]), s(a[1]), s(b[0]), s(b[1])), fill=colour, width=s(width))
        for p in (a, b):
            self.disc(p[0], p[1], width / 2, colour)

    def polygon(self, points, fill):
        self.draw.polygon([(self.s(x), self.s(y)) for x, y in points], fill=fill)

    def text(self, x, baseline, text, size, colour, tracking=0.0):
        """Text whose baseline lies at y = baseline, starting at x; tracking adds that many logo units
        after each letter but the last."""
        font = ImageFont.truetype(FONT, self.s(size))
        pen = self.s(x)
        for i, ch in enumerate(text):
            self.draw.text((pen, self.s(baseline)), ch, font=font, fill=colour, anchor="ls")
            pen += font.getlength(ch) + (self.s(tracking) if i + 1 < len(text) else 0)

    @staticmethod
    def text_width(text, size, tracking=0.0):
        font = ImageFont.truetype(FONT, round(size * SUPERSAMPLE))
        return font.getlength(text) / SUPERSAMPLE + tracking * (len(text) - 1)

    def save(self, path):
        self.image.resize(self.size, Image.LANCZOS).save(path, optimize=True)


SIDE_MARGIN = 16  # logo units kept clear at the left and right


def fitting_size(text, width):
    """The font size at which text is width wide."""
    return 100.0 * width / Canvas.text_width(text, 100.0)


def maker_logo():
    """A sound source (a dot in a ring) radiating arcs to both sides, above the maker's name."""
    c = Canvas(1000, 570)
    cx, cy = 500, 102
    c.disc(cx, cy, 28, MAP_B)
    c.ring(cx, cy, 62, 24, MAP_A)
    for side in (0, 180):
        c.ring(cx, cy, 104, 20, TEXT, side - 38, side + 38)
        c.ring(cx, cy, 142, 16, TEXT, side - 30, side + 30)

    name = "Orvane"
    width = 1000 - 2 * SIDE_MARGIN
    size = fitting_size(name, width)
    c.text(SIDE_MARGIN, 418, name, size, WHITE)
    # The second line letter-spaced to the first line's width (less the letters' side bearings).
    second = "ACOUSTICS"
    size2 = 96
    tracking = (width - 8 - Canvas.text_width(second, size2)) / (len(second) - 1)
    c.text(SIDE_MARGIN + 4, 546, second, size2, SLIDER_TRACK, tracking)
    return c


def product_logo():
    """The product's name across the mark, over a strip of loudspeaker map (nodes linked into
    triangles, one lit, with a position in it) and "LIVE"."""
    c = Canvas(1024, 338)
    name = "Zonegram"
    width = 1024 - 2 * SIDE_MARGIN
    size = fitting_size(name, width)
    c.text(SIDE_MARGIN, 163, name, size, WHITE)

    top, bottom = 223, 295
    nodes = [(SIDE_MARGIN + 22 + i * 84, bottom if i % 2 == 0 else top) for i in range(6)]
    c.polygon([nodes[1], nodes[2], nodes[3]], MAP_A)
    for i in range(len(nodes) - 1):
        c.line(nodes[i], nodes[i + 1], 11, TEXT)
    for i in range(len(nodes) - 2):
        c.line(nodes[i], nodes[i + 2], 11, TEXT)
    for x, y in nodes:
        c.disc(x, y, 19, SLIDER_TRACK)
    x = (nodes[1][0] + nodes[2][0] + nodes[3][0]) / 3
    y = (nodes[1][1] + nodes[2][1] + nodes[3][1]) / 3 - 2
    c.disc(x, y, 17, MAP_B)

    # "LIVE" at the right end of the strip, on the strip's lower line.
    live = "LIVE"
    size2 = 100
    tracking = 30
    c.text(1024 - SIDE_MARGIN - Canvas.text_width(live, size2, tracking), bottom + 4, live, size2, MAP_B, tracking)
    return c


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "source", "gui", "resources")
    os.makedirs(folder, exist_ok=True)
    maker_logo().save(os.path.join(folder, "logoOrvane.png"))
    product_logo().save(os.path.join(folder, "logoAvid.png"))


if __name__ == "__main__":
    main()
