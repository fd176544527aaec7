#!/usr/bin/env python3
"""The charts whose axes are read from marks at their ticks: the fixture pictures, the plan of
the clicks on them, and the check of the values Zelm lists.

  marks_chart.py fixture OUT.bmp  writes the chart of the end-to-end run: a linear X axis of
                                  years from 1970 to 2010 and a logarithmic Y axis from 0.1 to
                                  1000, a curve through known data points
  marks_chart.py guide OUT.bmp    writes the chart of the guide's example: X from 1970 to 2011,
                                  Y from -2 to 39, the axes crossing at about (1968, -2)
  marks_chart.py plan             prints the plan of the run as shell assignments
  marks_chart.py guide-plan       the same for the guide's chart (scripts/screenshots.sh)
  marks_chart.py data             prints the fixture's data points and where they are
  marks_chart.py check COPIED [WRONG]
                                  checks the values Ctrl+C copied (lines "u<TAB>v") for the
                                  plan's picks: the chart's own values at the clicked places, and
                                  within 0.05 of a year and 0.5 % of the data points aimed at; with
                                  WRONG, the values the Y marks with the plan's wrong third mark
                                  give by least squares instead
  marks_chart.py dark-red SHOT.ppm
                                  prints how many pixels of a screenshot are in the dark red of
                                  the words a value dialog shows under a refused value
  marks_chart.py check-picture FIXTURE.bmp SAVED.bmp
                                  checks that the saved picture shows the plan's four marks, each
                                  a cross with its label, and nothing where the undone mark was

Both pictures are 1262 x 970 pixels with chart.py's blue frame, so that chart.py locate finds
the picture view and each view pixel the driver clicks is two picture pixels. Every tick the
run marks and every data point it picks lies on an even picture pixel: a click there hits it
exactly, so that the listed values can be held to the chart's own.
"""

import math
import sys

import chart

WIDTH, HEIGHT = chart.WIDTH, chart.HEIGHT
SX, SY = chart.SX, chart.SY
WHITE, FRAME, GRID, CURVE = chart.WHITE, chart.FRAME, chart.GRID, chart.CURVE
AXIS = (96, 96, 96)  # the chart's own axes, ticks and tick labels
DOT = (0, 90, 40)  # the data points on the curve


class Scale:
    """One axis of a chart: value (log10 of it on a logarithmic axis) a at picture pixel pa and b
    at pb, linear in between."""

    def __init__(self, a, pa, b, pb, logarithmic=False):
        self.log = logarithmic
        self.wa, self.pa = self.w(a), pa
        self.wb, self.pb = self.w(b), pb

    def w(self, value):
        return math.log10(value) if self.log else value

    def pixel(self, value):
        return self.pa + (self.w(value) - self.wa) * (self.pb - self.pa) / (self.wb - self.wa)

    def value(self, pixel):
        w = self.wa + (pixel - self.pa) * (self.wb - self.wa) / (self.pb - self.pa)
        return 10**w if self.log else w


# The run's chart. X: 24.8 picture pixels a year, 1970 at column 174 and 2010 at 1166; the Y axis
# stands at column 124, so the axes cross at about 1968. Y: 196 pixels a decade, 0.1 at row 862
# and 1000 at row 78; the X axis lies at row 902, about 0.0625.
FX = Scale(1970, 174, 2010, 1166)
FY = Scale(0.1, 862, 1000, 78, logarithmic=True)
F_CROSS = (124, 902)
F_X_TICKS = (1970, 1980, 1990, 2000, 2010)
F_Y_TICKS = (0.1, 1, 10, 100, 1000)


def _data():
    """The fixture's data points: every fifth year from 1975 to 2005, each at the even picture row
    nearest a smooth rise from about 0.3 to about 200, its value the chart's at that row."""
    points = []
    for year in range(1975, 2006, 5):
        t = year - 1970
        w = -0.55 + 0.095 * t - 0.0004 * t * t
        row = 2 * round(FY.pixel(10**w) / 2)
        points.append((year, FY.value(row), round(FX.pixel(year)), row))
    return points


DATA = _data()  # (year, value, column, row)

# The marks, in view pixels: the X marks on the X axis at its 1970 and 2010 ticks, the Y marks on
# the Y axis at 0.1 and 1000, each with the value as it is typed (a decimal comma, an exponent).
X_MARKS = (((87, 451), "1970"), ((583, 451), "2010"))
Y_MARKS = (((62, 431), "0,1"), ((62, 39), "1e3"))
# A third Y mark at the tick of 10 typed wrongly as 20, undone again.
WRONG_MARK = ((62, 235), "20")
# The picks: the data points of 1975, 1985, 1995 and 2005.
PICKED = (0, 2, 4, 6)
CLICKS = tuple((DATA[i][2] // 2, DATA[i][3] // 2) for i in PICKED)

# The guide's chart: 24.6 picture pixels a year and 19.4 a unit, the ticks every ten years from
# 1970 (column 120) to 2010 and every ten units from 0 (row 820) to 30; the X axis runs on to 2011
# and the Y axis to 39, and they cross at about (1968, -2).
GX = Scale(1970, 120, 2010, 1104)
GY = Scale(0, 820, 30, 238)
G_CROSS = (71, 859)
G_X_TICKS = (1970, 1980, 1990, 2000, 2010)
G_Y_TICKS = (0, 10, 20, 30)
G_YEARS = tuple(range(1970, 2011, 2))


def guide_curve(year):
    t = year - 1970
    return 3 + 0.75 * t + 2.5 * math.sin(t / 3.0)


# The guide's marks (view pixels): X at 1970 and 2010 on the X axis, Y at 0 and 30 on the Y axis,
# and a grid crossing (2000, 20) with both values; the picks at the data points of 1980, 1990 and
# 2000.
G_X_MARKS = (((60, 429), "1970"), ((552, 429), "2010"))
G_Y_MARKS = (((35, 410), "0"), ((35, 119), "30"))
G_BOTH_MARK = ((429, 216), "2000", "20")
G_CLICKS = tuple(
    (round(GX.pixel(y) / 2), round(GY.pixel(guide_curve(y)) / 2)) for y in (1980, 1990, 2000)
)

# A small font for the tick labels: 5 x 7 cells, drawn 3 pixels to a cell.
FONT = {
    "0": ("01110", "10001", "10011", "10101", "11001", "10001", "01110"),
    "1": ("00100", "01100", "00100", "00100", "00100", "00100", "01110"),
    "2": ("01110", "10001", "00001", "00010", "00100", "01000", "11111"),
    "3": ("11111", "00010", "00100", "00010", "00001", "10001", "01110"),
    "4": ("00010", "00110", "01010", "10010", "11111", "00010", "00010"),
    "5": ("11111", "10000", "11110", "00001", "00001", "10001", "01110"),
    "6": ("00110", "01000", "10000", "11110", "10001", "10001", "01110"),
    "7": ("11111", "00001", "00010", "00100", "01000", "01000", "01000"),
    "8": ("01110", "10001", "10001", "01110", "10001", "10001", "01110"),
    "9": ("01110", "10001", "10001", "01111", "00001", "00010", "01100"),
    ".": ("00000", "00000", "00000", "00000", "00000", "01100", "01100"),
    "-": ("00000", "00000", "00000", "11111", "00000", "00000", "00000"),
}
CELL = 3


class Canvas:
    def __init__(self):
        self.px = [[WHITE] * WIDTH for _ in range(HEIGHT)]

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(y0, 0), min(y1, HEIGHT)):
            row = self.px[y]
            for x in range(max(x0, 0), min(x1, WIDTH)):
                row[x] = colour

    def text(self, x, y, s, anchor):
        """The text in the chart's axis colour: anchor "below" centres it under (x, y), 'left'
        ends it left of (x, y), its middle at y."""
        w = len(s) * 6 * CELL - CELL
        h = 7 * CELL
        x0, y0 = (x - w // 2, y) if anchor == "below" else (x - w, y - h // 2)
        for i, ch in enumerate(s):
            for r, bits in enumerate(FONT[ch]):
                for c, bit in enumerate(bits):
                    if bit == "1":
                        cx = x0 + (6 * i + c) * CELL
                        cy = y0 + r * CELL
                        self.rect(cx, cy, cx + CELL, cy + CELL, AXIS)

    def disc(self, cx, cy, radius, colour):
        for dy in range(-radius, radius + 1):
            for dx in range(-radius, radius + 1):
                if dx * dx + dy * dy <= radius * radius + 1:
                    self.px[cy + dy][cx + dx] = colour

    def polyline(self, points, colour):
        """A line some 4 pixels thick through the points, in steps of a pixel."""
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            steps = max(1, round(max(abs(x1 - x0), abs(y1 - y0))))
            for s in range(steps + 1):
                x = round(x0 + (x1 - x0) * s / steps)
                y = round(y0 + (y1 - y0) * s / steps)
                self.rect(x - 2, y - 2, x + 2, y + 2, colour)

    def bmp(self):
        self.rect(0, 0, WIDTH, 8, FRAME)
        self.rect(0, HEIGHT - 8, WIDTH, HEIGHT, FRAME)
        self.rect(0, 0, 8, HEIGHT, FRAME)
        self.rect(WIDTH - 8, 0, WIDTH, HEIGHT, FRAME)
        return chart.encode_bmp24(self.px)


def label(value):
    return f"{value:g}"


def axes(c, cross, x_end, y_end, x_ticks, y_ticks, xs, ys, grid_right, grid_top):
    ox, oy = cross
    for t in x_ticks:
        x = round(xs.pixel(t))
        c.rect(x, grid_top, x + 1, oy, GRID)
    for t in y_ticks:
        y = round(ys.pixel(t))
        c.rect(ox + 1, y, grid_right, y + 1, GRID)
    c.rect(ox - 1, y_end, ox + 1, oy + 1, AXIS)  # the Y axis, 2 pixels wide
    c.rect(ox - 1, oy - 1, x_end, oy + 1, AXIS)  # the X axis
    for t in x_ticks:
        x = round(xs.pixel(t))
        c.rect(x - 1, oy, x + 1, oy + 12, AXIS)
        c.text(x, oy + 18, label(t), "below")
    for t in y_ticks:
        y = round(ys.pixel(t))
        c.rect(ox - 12, y - 1, ox, y + 1, AXIS)
        c.text(ox - 18, y, label(t), "left")


def make_fixture():
    c = Canvas()
    ox, oy = F_CROSS
    # The minor ticks of the logarithmic axis, 2 to 9 times each decade, and their faint lines.
    for decade in F_Y_TICKS[:-1]:
        for m in range(2, 10):
            y = round(FY.pixel(decade * m))
            c.rect(ox + 1, y, 1200, y + 1, (240, 240, 240))
            c.rect(ox - 7, y, ox, y + 1, AXIS)
    axes(c, F_CROSS, 1200, 40, F_X_TICKS, F_Y_TICKS, FX, FY, 1200, 40)
    # The curve: the data points joined in log space, so that it runs through each of them.
    path = []
    for (y0, v0, _, _), (y1, v1, _, _) in zip(DATA, DATA[1:]):
        for s in range(0, 50):
            year = y0 + (y1 - y0) * s / 50
            value = 10 ** (math.log10(v0) + (math.log10(v1) - math.log10(v0)) * s / 50)
            path.append((FX.pixel(year), FY.pixel(value)))
    path.append((DATA[-1][2], DATA[-1][3]))
    c.polyline(path, CURVE)
    for _, _, x, y in DATA:
        c.disc(x, y, 7, DOT)
    return c.bmp()


def make_guide():
    c = Canvas()
    x_end = round(GX.pixel(2011))
    y_end = round(GY.pixel(39))
    axes(c, G_CROSS, x_end, y_end, G_X_TICKS, G_Y_TICKS, GX, GY, x_end, y_end)
    c.polyline([(GX.pixel(y), GY.pixel(guide_curve(y))) for y in range(1970, 2011)], CURVE)
    for year in G_YEARS:
        c.disc(round(GX.pixel(year)), round(GY.pixel(guide_curve(year))), 6, DOT)
    return c.bmp()


def words(pairs):
    return " ".join(f"{x} {y}" for x, y in pairs)


def plan():
    print(f"marks_x='{' '.join(f'{x} {y} {v}' for (x, y), v in X_MARKS)}'")
    print(f"marks_y='{' '.join(f'{x} {y} {v}' for (x, y), v in Y_MARKS)}'")
    (wx, wy), wv = WRONG_MARK
    print(f"wrong_mark='{wx} {wy} {wv}'")
    print(f"mark_clicks='{words(CLICKS)}'")


def guide_plan():
    print(f"guide_marks_x='{' '.join(f'{x} {y} {v}' for (x, y), v in G_X_MARKS)}'")
    print(f"guide_marks_y='{' '.join(f'{x} {y} {v}' for (x, y), v in G_Y_MARKS)}'")
    (bx, by), bu, bv = G_BOTH_MARK
    print(f"guide_both_mark='{bx} {by} {bu} {bv}'")
    print(f"guide_clicks='{words(G_CLICKS)}'")


def typed(text):
    return float(text.replace(",", "."))


def least_squares_y(wrong):
    """The Y values the Y marks give at a picture row: log10 of the value a + b row, fitted to the
    marks by least squares (exact for the two right marks)."""
    marks = [(vy * SY, math.log10(typed(v))) for (_, vy), v in Y_MARKS]
    if wrong:
        (_, vy), v = WRONG_MARK
        marks.append((vy * SY, math.log10(typed(v))))
    n = len(marks)
    mr = sum(r for r, _ in marks) / n
    mw = sum(w for _, w in marks) / n
    b = sum((r - mr) * (w - mw) for r, w in marks) / sum((r - mr) ** 2 for r, _ in marks)
    return lambda row: 10 ** (mw + b * (row - mr))


def check(copied_path, wrong=False):
    with open(copied_path, "rb") as f:
        text = f.read().decode("ascii")
    lines = text.split("\n")
    failures = []
    if lines[-1] != "" or len(lines) != len(CLICKS) + 1:
        return [f"{copied_path} holds {text!r}, not {len(CLICKS)} lines each ended by a line feed"]
    y_of_row = least_squares_y(wrong)
    for i, (line, (vx, vy), index) in enumerate(zip(lines, CLICKS, PICKED)):
        fields = line.split("\t")
        if len(fields) != 2:
            failures.append(f"line {i} {line!r} is not two values apart by a tab")
            continue
        u, v = map(float, fields)
        x, y = vx * SX, vy * SY
        # The chart's own values at the clicked picture pixel, as its ticks give them.
        want_u = FX.value(x)
        want_v = y_of_row(y) if wrong else FY.value(y)
        if abs(u - want_u) > 1e-9 * abs(want_u) or abs(v - want_v) > 1e-9 * abs(want_v):
            failures.append(
                f"P{i} at picture ({x:g}, {y:g}) lists ({u!r}, {v!r}), the chart's values there are "
                f"({want_u!r}, {want_v!r})"
            )
        if wrong:
            continue
        year, value = DATA[index][:2]
        if abs(u - year) > 0.05:
            failures.append(f"P{i} lists the year {u!r}, the data point's is {year}")
        if abs(v - value) > 0.005 * value:
            failures.append(
                f"P{i} lists {v!r}, the data point's value is {value:.6g} (0.5 % apart at most)"
            )
    return failures


def check_picture(fixture_path, saved_path):
    with open(fixture_path, "rb") as f:
        fixture = chart.Bmp24(f.read())
    with open(saved_path, "rb") as f:
        saved = chart.Bmp24(f.read())
    if (saved.width, saved.height) != (fixture.width, fixture.height):
        return [f"{saved_path} is {saved.width} x {saved.height}, the fixture {WIDTH} x {HEIGHT}"]
    pen = (0, 0, 0)

    def red(p):
        return p[0] >= 200 and p[1] <= 80 and p[2] <= 80

    failures = []
    marks = [(m, v) for m, v in X_MARKS + Y_MARKS]
    for (vx, vy), value in marks:
        x, y = vx * 2, vy * 2
        # The cross: 4 view pixels each way from the mark, 8 picture pixels.
        arms = [(x + d, y) for d in (-6, -3, 3, 6)] + [(x, y + d) for d in (-6, -3, 3, 6)]
        wrong = [p for p in arms if saved.pixel(*p) != pen]
        if wrong:
            failures.append(f"the mark {value} at ({x}, {y}): {len(wrong)} pixels of its cross not black")
        # The label "x=1970" or "y=0.1" starts 6 view pixels right of the mark, 2 below.
        box = [(bx, by) for by in range(y, y + 45) for bx in range(x + 10, min(x + 200, WIDTH))]
        count = sum(red(saved.pixel(*p)) for p in box)
        if count < 100:
            failures.append(f"the mark {value} at ({x}, {y}): {count} red pixels of its label")
    assert not any(red(fixture.pixel(x, y)) for y in range(HEIGHT) for x in range(0, WIDTH, 7))
    (vx, vy), _ = WRONG_MARK
    x, y = vx * 2, vy * 2
    spots = [(bx, by) for by in range(y - 10, y + 45) for bx in range(x - 10, x + 200)]
    drawn = [p for p in spots if saved.pixel(*p) != fixture.pixel(*p)]
    if drawn:
        failures.append(f"the undone mark at ({x}, {y}) is still drawn: {len(drawn)} pixels changed")
    return failures


def main(argv):
    if len(argv) == 3 and argv[1] in ("fixture", "guide"):
        with open(argv[2], "wb") as f:
            f.write(make_fixture() if argv[1] == "fixture" else make_guide())
    elif argv[1:] == ["plan"]:
        plan()
    elif argv[1:] == ["guide-plan"]:
        guide_plan()
    elif argv[1:] == ["data"]:
        for year, value, x, y in DATA:
            print(f"{year} {value:.6g} at picture ({x}, {y}), view ({x / 2:g}, {y / 2:g})")
    elif len(argv) in (3, 4) and argv[1] == "check" and argv[3:] in ([], ["WRONG"]):
        failures = check(argv[2], wrong=len(argv) == 4)
        for failure in failures:
            print("FAIL:", failure)
        if failures:
            return 1
        print("the copied values are the chart's:", *open(argv[2]).read().splitlines(), sep="\n  ")
    elif len(argv) == 3 and argv[1] == "dark-red":
        w, h, rgb = chart.read_ppm(argv[2])
        pixels = (rgb[i : i + 3] for i in range(0, 3 * w * h, 3))
        print(sum(100 <= p[0] <= 160 and p[1] <= 40 and p[2] <= 40 for p in pixels))
    elif len(argv) == 4 and argv[1] == "check-picture":
        failures = check_picture(argv[2], argv[3])
        for failure in failures:
            print("FAIL:", failure)
        if failures:
            return 1
        print("the saved picture shows the four marks with their labels")
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    chart.run(main)
