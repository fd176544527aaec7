#!/usr/bin/env python3
"""The chart whose curves and markers Zelm finds by their colour: the fixture picture, the plan
of the clicks on it, and the checks of what the run saved and copied.

  extract_chart.py fixture OUT.bmp  writes the chart: chart.py's frame and grey axes, an
                                    anti-aliased blue curve of known function, an orange line
                                    crossing it and a row of purple markers
  extract_chart.py fixture-grid OUT.bmp
                                    the same with chart.py's light grey grid under them (the
                                    trace runs on past the blue curve's end along a grid line
                                    there, so the run uses the chart without the grid)
  extract_chart.py plan             prints the plan of the run as shell assignments
  extract_chart.py copied           prints what Ctrl+C copies of the first curve's picks
  extract_chart.py check-csv SAVED.csv
                                    checks the saved CSV: the first curve's picks, then a second
                                    curve whose points lie on the blue curve's function within
                                    half a pixel, ordered by x, over 95 % of its x range
  extract_chart.py check-markers COPIED
                                    checks the copied points of the extracted markers: one for
                                    each marker, ordered by x, each within half a pixel of its
                                    centre

The scale is chart.py's (its axes and scale rows), so that drive_axes and drive_settings set it;
every value is turned back into picture pixels by it before it is compared.
"""

import math
import sys

import chart

WIDTH, HEIGHT = chart.WIDTH, chart.HEIGHT
SX, SY = chart.SX, chart.SY
BLUE = (20, 60, 200)
ORANGE = (230, 120, 0)
PURPLE = (150, 30, 160)

# The blue curve, in picture pixels: a wave from column 300 to 1090, drawn 5 pixels wide.
X0, X1 = 300, 1090
HALF_WIDTH = 2.5


def f(x):
    return 520 - 180 * math.sin((x - 300) / 230.0)


def df(x):
    return -180 / 230.0 * math.cos((x - 300) / 230.0)


# The orange line crosses the blue curve, 3 pixels wide.
def g(x):
    return 250 + 0.45 * (x - 250)


G0, G1, G_HALF = 250, 1150, 1.5

# The markers: discs of radius 7 along row 760, every 100 pixels from 300 to 1100.
MARKERS = tuple((x, 760.0) for x in range(300, 1101, 100))
MARKER_R = 7.0

# The right clicks, in view pixels: next to the blue curve, 2 view pixels below its line, where
# the orange line is far; next to the fourth marker. The first curve's own three picks lie in
# the chart's empty upper right.
CURVE_MENU = (450, round(f(900) / 2) + 2)
MARKER_MENU = (MARKERS[3][0] // 2 + 2, round(MARKERS[3][1] / 2) - 1)
PICKS = ((520, 70), (560, 90), (600, 110))


def blend(under, over, a):
    return tuple(round(u + (o - u) * a) for u, o in zip(under, over))


def coverage(d, half):
    """The share of a pixel at distance d from a stroke's centre line that the stroke covers."""
    return min(1.0, max(0.0, half + 0.5 - d))


def make_fixture(grid=False):
    rows = [[chart.WHITE] * WIDTH for _ in range(HEIGHT)]

    def rect(x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                rows[y][x] = colour

    if grid:
        for gx in range(100, 1200, 100):
            rect(gx, 60, gx + 1, 900, chart.GRID)
        for gy in range(100, 900, 100):
            rect(120, gy, 1220, gy + 1, chart.GRID)
    ox, oy = int(chart.ORIGIN[0]), int(chart.ORIGIN[1])
    rect(ox - 1, 100, ox + 1, 840, chart.CHART_AXIS)
    rect(160, oy - 1, 1200, oy + 1, chart.CHART_AXIS)
    for t in range(ox + 100, 1200, 100):
        rect(t - 1, oy, t + 1, oy + 12, chart.CHART_AXIS)
    for t in range(oy - 100, 100, -100):
        rect(ox - 12, t - 1, ox, t + 1, chart.CHART_AXIS)

    def stroke(fn, dfn, a, b, half, colour):
        # Each pixel's centre (x, y) lies at distance |y - fn(x)| cos(atan fn'(x)) from the line,
        # which is near enough for a gentle curve; the ends are cut square.
        for x in range(a, b + 1):
            c = math.cos(math.atan(dfn(x)))
            yc = fn(x)
            for y in range(math.floor(yc - 6), math.ceil(yc + 6) + 1):
                share = coverage(abs(y - yc) * c, half)
                if share > 0:
                    rows[y][x] = blend(rows[y][x], colour, share)

    stroke(f, df, X0, X1, HALF_WIDTH, BLUE)
    stroke(g, lambda x: 0.45, G0, G1, G_HALF, ORANGE)
    for cx, cy in MARKERS:
        for y in range(int(cy - 9), int(cy + 10)):
            for x in range(int(cx - 9), int(cx + 10)):
                share = coverage(math.hypot(x - cx, y - cy), MARKER_R - 0.5)
                if share > 0:
                    rows[y][x] = blend(rows[y][x], PURPLE, share)
    rect(0, 0, WIDTH, 8, chart.FRAME)
    rect(0, HEIGHT - 8, WIDTH, HEIGHT, chart.FRAME)
    rect(0, 0, 8, HEIGHT, chart.FRAME)
    rect(WIDTH - 8, 0, WIDTH, HEIGHT, chart.FRAME)
    return chart.encode_bmp24(rows)


def to_picture(u, v):
    """A listed point back in picture pixels, by the scale rows of chart.py."""
    (xpix, xdiv, _), (ypix, ydiv, _) = chart.X_ROW, chart.Y_ROW
    return chart.ORIGIN[0] + u * xpix / xdiv, chart.ORIGIN[1] - v * ypix / ydiv


def distance_to_curve(x, y):
    """The distance of picture point (x, y) from the blue curve's centre line."""
    best = math.inf
    lo, hi = max(X0, x - 20), min(X1, x + 20)
    steps = int((hi - lo) * 20) + 1
    for i in range(steps + 1):
        t = lo + (hi - lo) * i / steps
        best = min(best, math.hypot(x - t, y - f(t)))
    return best


def copied_picks():
    return "".join(f"{u}\t{v}\n" for u, v in (chart.units(*c) for c in PICKS))


def check_csv(path):
    with open(path, "rb") as fh:
        data = fh.read().decode("utf-8")
    records = data.split("\r\n")
    if records[-1] != "":
        return [f"{path} does not end with CR LF"]
    header = f"curve,x ({chart.X_ROW[2]}),y ({chart.Y_ROW[2]})"
    if records[0] != header:
        return [f"{path} starts with {records[0]!r}, not {header!r}"]
    rows = [r.split(",") for r in records[1:-1]]
    failures = []
    first = [r for r in rows if r[0] == "Curve 1"]
    want = [["Curve 1", u, v] for u, v in (chart.units(*c) for c in PICKS)]
    if first != want:
        failures.append(f"the first curve's records are {first}, expected {want}")
    names = []
    for r in rows:
        if r[0] not in names:
            names.append(r[0])
    if names != ["Curve 1", "Curve 2"]:
        return failures + [f"{path} holds the curves {names}, expected Curve 1 and Curve 2"]
    points = [to_picture(float(r[1]), float(r[2])) for r in rows if r[0] == "Curve 2"]
    if len(points) < 10:
        return failures + [f"the extracted curve has {len(points)} points"]
    xs = [x for x, _ in points]
    if any(b <= a for a, b in zip(xs, xs[1:])):
        failures.append("the extracted curve's points are not ordered by x")
    span = (max(xs) - min(xs)) / (X1 - X0)
    if span < 0.95:
        failures.append(
            f"the extracted curve spans x {min(xs):.1f} to {max(xs):.1f}, {100 * span:.1f} % of "
            f"the curve's {X0} to {X1}"
        )
    worst = max(points, key=lambda p: distance_to_curve(*p))
    d = distance_to_curve(*worst)
    if d > 0.5:
        off = [p for p in points if distance_to_curve(*p) > 0.5]
        failures.append(
            f"{len(off)} of {len(points)} extracted points lie more than half a pixel off the curve;"
            f" the worst at picture ({worst[0]:.2f}, {worst[1]:.2f}), {d:.2f} pixels off"
        )
    if not failures:
        print(
            f"the extracted curve: {len(points)} points from x {min(xs):.1f} to {max(xs):.1f}, "
            f"at most {d:.3f} pixels off the curve"
        )
    return failures


def check_markers(path):
    with open(path, "rb") as fh:
        lines = fh.read().decode("ascii").split("\n")
    if lines[-1] != "":
        return [f"{path} does not end with a line feed"]
    points = [to_picture(*map(float, line.split("\t"))) for line in lines[:-1]]
    if len(points) != len(MARKERS):
        return [f"{len(points)} markers extracted, the chart has {len(MARKERS)}: {points}"]
    failures = []
    for i, ((x, y), (cx, cy)) in enumerate(zip(points, MARKERS)):
        if math.hypot(x - cx, y - cy) > 0.5:
            failures.append(f"marker {i} listed at ({x:.2f}, {y:.2f}), its centre is ({cx}, {cy})")
    if not failures:
        print(f"the {len(points)} markers at their centres, ordered by x")
    return failures


def main(argv):
    if len(argv) == 3 and argv[1] in ("fixture", "fixture-grid"):
        with open(argv[2], "wb") as fh:
            fh.write(make_fixture(grid=argv[1] == "fixture-grid"))
    elif argv[1:] == ["plan"]:
        print(f"curve_menu='{CURVE_MENU[0]} {CURVE_MENU[1]}'")
        print(f"marker_menu='{MARKER_MENU[0]} {MARKER_MENU[1]}'")
        print(f"extract_picks='{' '.join(f'{x} {y}' for x, y in PICKS)}'")
    elif argv[1:] == ["copied"]:
        sys.stdout.write(copied_picks())
    elif len(argv) == 3 and argv[1] in ("check-csv", "check-markers"):
        failures = (check_csv if argv[1] == "check-csv" else check_markers)(argv[2])
        for failure in failures:
            print("FAIL:", failure)
        return 1 if failures else 0
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    chart.run(main)
