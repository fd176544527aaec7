#!/usr/bin/env python3
"""The chart the end-to-end run digitizes: the fixture picture, the plan of the user's gestures
on it, and the checks of what Zelm saved.

  chart.py fixture OUT.bmp        writes the fixture chart, a 24-bit BMP of 1262 x 970 pixels
  chart.py pdf OUT.pdf            writes the fixture chart as the one page of a PDF document,
                                  its size at 150 dots per inch the fixture's
  chart.py plan                   prints the plan as shell assignments (for drive.sh)
  chart.py locate SCREEN.ppm      prints the window position of the picture view's top-left
                                  corner, found from the fixture's blue frame in a screenshot
  chart.py check FIXTURE.bmp SAVED.bmp SAVED.txt
                                  compares the saved files with what the plan must produce
  chart.py copied first N|second  prints what Ctrl+C in the list copies as plain text in the run
                                  with edits: the first curve's first N picks, or the second's
  chart.py check-curves FIXTURE.bmp SAVED.bmp SAVED.csv SAVED.txt
                                  the same for the run with edits and two curves: the CSV of
                                  both curves, the second curve's text file and the picture
  chart.py two-curves-csv          prints the CSV that SAVE writes of the plan's three picks
                                  and a second curve's three (the run with a project file)

The fixture is exactly twice the picture view's 631 x 485 pixels, so the stretched view has
both scales 2.0: every view pixel the driver clicks is two picture pixels.
"""

import struct
import sys
from decimal import ROUND_HALF_EVEN, ROUND_HALF_UP, Decimal

WIDTH, HEIGHT = 1262, 970
VIEW_W, VIEW_H = 631, 485
SX, SY = WIDTH / VIEW_W, HEIGHT / VIEW_H

WHITE = (255, 255, 255)
FRAME = (0, 0, 255)  # 8 pixels round the picture; located in screenshots
GRID = (225, 225, 225)
CHART_AXIS = (112, 112, 112)
CURVE = (0, 140, 60)

# The gestures, in view pixels. The Y axis is dragged downwards, the X axis rightwards, both
# along the fixture's own grey axes; the three clicks lie on the curve.
Y_DRAG = ((100, 50), (100, 420))
X_DRAG = ((80, 400), (600, 400))
X_ROW = (50, 10, "s")  # pixels, units, unit text
Y_ROW = (40, 5, "mV")
CLICKS = ((150, 300), (300, 200), (450, 150))

# The same in picture pixels.
ORIGIN = (Y_DRAG[0][0] * SX, X_DRAG[0][1] * SY)  # (Ya.x1, Xa.y1)


def curve_y(x):
    """The fixture's curve: a parabola through the three clicked points (in picture pixels)."""
    return 400 - 0.5 * (x - 600) + (x - 600) ** 2 / 1800


# The run with edits: Unlimited points on, 14 picks along the curve from left to right, two
# undos and a redo, so that the first 13 stay and the 14th is gone; then a second curve named
# SECOND_CURVE with three picks on a rising line in the chart's empty lower right.
EDIT_CLICKS = tuple((x, round(curve_y(2 * x) / 2)) for x in range(115, 571, 35))
EDIT_KEPT = 13
SECOND_CURVE = "Curve B"
SECOND_CLICKS = ((250, 370), (400, 340), (550, 310))
# The first curve keeps the pen colour, black until COLOR is used; a second curve takes the
# first colour of the curves' palette, vermillion.
FIRST_CURVE_COLOUR = (0, 0, 0)
SECOND_CURVE_COLOUR = (0xD5, 0x5E, 0x00)


def make_fixture():
    px = [[WHITE] * WIDTH for _ in range(HEIGHT)]

    def rect(x0, y0, x1, y1, colour):
        for y in range(max(y0, 0), min(y1, HEIGHT)):
            row = px[y]
            for x in range(max(x0, 0), min(x1, WIDTH)):
                row[x] = colour

    for g in range(100, 1200, 100):
        rect(g, 60, g + 1, 900, GRID)
    for g in range(100, 900, 100):
        rect(120, g, 1220, g + 1, GRID)
    ox, oy = int(ORIGIN[0]), int(ORIGIN[1])
    rect(ox - 1, 100, ox + 1, 840, CHART_AXIS)
    rect(160, oy - 1, 1200, oy + 1, CHART_AXIS)
    for t in range(ox + 100, 1200, 100):
        rect(t - 1, oy, t + 1, oy + 12, CHART_AXIS)
    for t in range(oy - 100, 100, -100):
        rect(ox - 12, t - 1, ox, t + 1, CHART_AXIS)
    for x in range(215, 1160):
        y = curve_y(x)
        for dy in range(-3, 4):
            for dx in range(-3, 4):
                if dx * dx + dy * dy <= 7:
                    px[round(y) + dy][x + dx] = CURVE
    rect(0, 0, WIDTH, 8, FRAME)
    rect(0, HEIGHT - 8, WIDTH, HEIGHT, FRAME)
    rect(0, 0, 8, HEIGHT, FRAME)
    rect(WIDTH - 8, 0, WIDTH, HEIGHT, FRAME)
    return encode_bmp24(px)


def encode_bmp24(px):
    stride = (WIDTH * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(px):  # bottom-up, as a positive height says
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        pixels += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    return header + info + bytes(pixels)


class Bmp24:
    def __init__(self, data):
        if data[:2] != b"BM" or len(data) < 54:
            raise ValueError("not a BMP file")
        (self.offset,) = struct.unpack_from("<I", data, 10)
        (hsize, self.width, self.height, _, bpp) = struct.unpack_from("<IiiHH", data, 14)
        if hsize != 40 or bpp != 24 or self.width <= 0 or self.height <= 0:
            raise ValueError(f"not a bottom-up 24-bit BMP (header {hsize}, {bpp} bits)")
        self.stride = (self.width * 3 + 3) & ~3
        if len(data) < self.offset + self.stride * self.height:
            raise ValueError("pixel data is short")
        self.data = data

    def pixel(self, x, y):
        i = self.offset + (self.height - 1 - y) * self.stride + 3 * x
        b, g, r = self.data[i : i + 3]
        return (r, g, b)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos : pos + 1].isspace():
            pos += 1
        if data[pos : pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end : end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(f"{path}: not an 8-bit binary PPM")
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos + 1 : pos + 1 + 3 * w * h]


def locate(path):
    """The picture view's top-left corner in window pixels. The stretched fixture fills the
    whole 631 x 485 view, so its frame's right and bottom edges are the view's last column and
    row; the left edge may sit under the scroll box's border."""
    w, h, rgb = read_ppm(path)
    blue = bytes(FRAME)
    xs, ys = [], []
    for y in range(h):
        row = rgb[3 * w * y : 3 * w * (y + 1)]
        start = row.find(blue)
        while start != -1 and start % 3:
            start = row.find(blue, start + 1)
        if start == -1:
            continue
        last = row.rfind(blue)
        while last % 3:
            last = row.rfind(blue, 0, last + 2)
        xs += [start // 3, last // 3]
        ys.append(y)
    if not ys:
        return None
    left, right, top, bottom = min(xs), max(xs), min(ys), max(ys)
    if bottom - top + 1 != VIEW_H or not VIEW_W - 4 <= right - left + 1 <= VIEW_W:
        raise ValueError(
            f"the picture shows as {right - left + 1} x {bottom - top + 1} at ({left}, {top}), "
            f"not stretched over the {VIEW_W} x {VIEW_H} view"
        )
    return right - (VIEW_W - 1), bottom - (VIEW_H - 1)


def general_format(value):
    """A number as the coordinate list writes it: 15 significant digits, halves away from
    zero judged on the 18-digit form, fixed-point for exponents -3..15."""
    if value == 0:
        return "0"
    d = Decimal(abs(value))
    e18 = d.adjusted() - 17
    d18 = d.quantize(Decimal(1).scaleb(e18), rounding=ROUND_HALF_EVEN)
    d15 = d18.quantize(Decimal(1).scaleb(d18.adjusted() - 14), rounding=ROUND_HALF_UP)
    _, ds, exp = d15.normalize().as_tuple()
    digits = "".join(map(str, ds))
    e = len(digits) + exp  # value = 0.digits x 10^e
    if not -3 <= e <= 15:
        raise ValueError(f"{value} needs the scientific form; pick other clicks")
    if e > 0:
        text = digits[:e].ljust(e, "0")
        if len(digits) > e:
            text += "." + digits[e:]
    else:
        text = "0." + "0" * -e + digits
    return ("-" if value < 0 else "") + text


def units(vx, vy):
    """The list's values of a click at view pixel (vx, vy), as text."""
    (xpix, xdiv, _), (ypix, ydiv, _) = X_ROW, Y_ROW
    x, y = vx * SX, vy * SY
    # xpix pixels right of the origin are xdiv units along, in the program's order of steps.
    u = ((x - ORIGIN[0]) * xdiv) / xpix
    v = ((ORIGIN[1] - y) * ydiv) / ypix
    return general_format(u), general_format(v)


def expected_lines(clicks=CLICKS):
    return [f"P{i}=( {u} ; {v} )" for i, (u, v) in enumerate(units(*c) for c in clicks)]


def expected_curves_csv(first_clicks=EDIT_CLICKS[:EDIT_KEPT]):
    """The CSV of a run with two curves: one table in long form, the first curve's points (by
    default those the run with edits kept) before the second curve's."""
    records = [f"curve,x ({X_ROW[2]}),y ({Y_ROW[2]})"]
    for name, clicks in (("Curve 1", first_clicks), (SECOND_CURVE, SECOND_CLICKS)):
        records += [f"{name},{u},{v}" for u, v in (units(*c) for c in clicks)]
    return records


def check(fixture_path, bmp_path, txt_path):
    failures = []

    with open(txt_path, "rb") as f:
        text = f.read()
    want = "".join(line + "\r\n" for line in expected_lines()).encode("ascii")
    if text != want:
        failures.append(f"{txt_path} holds {text!r}, expected {want!r}")

    with open(fixture_path, "rb") as f:
        fixture_data = f.read()
    with open(bmp_path, "rb") as f:
        saved_data = f.read()
    format_failures = []
    if len(saved_data) != len(fixture_data):
        format_failures.append(f"{bmp_path} is {len(saved_data)} bytes, the fixture {len(fixture_data)}")
    # File header, header size, width, height, planes, bit count and compression as loaded;
    # an image size of 0 is as valid as the exact one, and there is no colour table.
    if saved_data[:34] != fixture_data[:34]:
        format_failures.append(f"header {saved_data[:34].hex()}, the fixture's {fixture_data[:34].hex()}")
    if len(saved_data) >= 54:
        (image_size,) = struct.unpack_from("<I", saved_data, 34)
        (colours_used,) = struct.unpack_from("<I", saved_data, 46)
        if image_size not in (0, len(fixture_data) - 54) or colours_used != 0:
            format_failures.append(f"image size field {image_size}, colours used {colours_used}")
    if format_failures:
        return failures + format_failures
    fixture, saved = Bmp24(fixture_data), Bmp24(saved_data)

    def R(v):
        return round(v)  # halves to even, as every drawing position

    pen = (0, 0, 0)  # the start colour of the lines
    ox, oy = ORIGIN
    (yx0, yy0), (_, yy1) = ((c[0] * SX, c[1] * SY) for c in Y_DRAG)
    (xx0, _), (xx1, _) = ((c[0] * SX, c[1] * SY) for c in X_DRAG)
    xpix, ypix = X_ROW[0], Y_ROW[0]
    pen_spots = {
        "Y axis": [(R(yx0), int(y)) for y in range(int(yy0) + 30, int(yy1) - 30, 40)],
        "X axis": [(int(x), R(oy)) for x in range(int(xx0) + 30, int(xx1) - 30, 40)],
        "X arrow head": [(R(xx1 - 5 * SX), R(oy + 3.5 * SY)), (R(xx1 - 5 * SX), R(oy - 3.5 * SY))],
        "Y arrow head": [(R(yx0 + 3.5 * SY), R(yy0 + 5 * SX)), (R(yx0 - 3.5 * SY), R(yy0 + 5 * SX))],
        "X scale tick": [(R(ox + xpix), R(oy + 2.5 * SY))],
        "Y scale tick": [(R(ox + 2.5 * SX), R(oy - ypix))],
    }
    for i, (vx, vy) in enumerate(CLICKS):
        pen_spots[f"P{i} marker"] = [(R(vx * SX), R(vy * SY))]
    for what, spots in pen_spots.items():
        assert all(fixture.pixel(x, y) != pen for x, y in spots), f"{what} is in the fixture"
        wrong = [(x, y) for x, y in spots if saved.pixel(x, y) != pen]
        if wrong:
            x, y = wrong[0]
            failures.append(
                f"{what}: {len(wrong)} of {len(spots)} pixels not in the pen colour {pen}, "
                f"({x}, {y}) is {saved.pixel(x, y)}"
            )
    # Next to the ticks, where no line runs, the picture keeps the fixture's pixels.
    for x, y in [(R(ox + xpix) + 25, R(oy + 2.5 * SY)), (R(ox + 2.5 * SX), R(oy - ypix) - 25)]:
        if saved.pixel(x, y) != fixture.pixel(x, y):
            failures.append(f"pixel ({x}, {y}) beside a tick changed to {saved.pixel(x, y)}")

    # Labels are drawn in the font colour, red until FONT is used; the fixture has no red.
    def red(p):
        return p[0] >= 200 and p[1] <= 80 and p[2] <= 80

    labels = {
        "X unit label": (R(xx1 - 10 * SX), R(oy + 15 * SY), X_ROW[2]),
        "Y unit label": (R(yx0 + 15 * SX), R(yy0 - 10 * SY), Y_ROW[2]),
        "X tick label": (R(ox + xpix), R(oy + 10 * SY), str(X_ROW[1])),
        "Y tick label": (R(ox + 5 * SX), R(oy - ypix - 10 * SY), str(Y_ROW[1])),
    }
    for i, (vx, vy) in enumerate(CLICKS):
        labels[f"P{i} label"] = (R(vx * SX + 10 * SX), R(vy * SY - 10 * SY), f"P{i}")
    for what, (x, y, label) in labels.items():
        # The font is 30 points, 40 pixels high: each character is some 15 to 30 pixels wide.
        box = [(bx, by) for by in range(y, y + 45) for bx in range(x, x + 30 * len(label))]
        count = sum(red(saved.pixel(bx, by)) for bx, by in box)
        if count < 25 * len(label):
            failures.append(f"{what} {label!r}: {count} red pixels right below ({x}, {y})")

    # Far from every annotation the saved picture is the fixture, row for row: the pixel format
    # and row order were kept.
    for y in list(range(0, 40)) + list(range(900, HEIGHT)):
        if any(saved.pixel(x, y) != fixture.pixel(x, y) for x in range(WIDTH)):
            failures.append(f"row {y} differs from the fixture")
            break
    for y in range(HEIGHT):
        if any(saved.pixel(x, y) != fixture.pixel(x, y) for x in range(0, 150)):
            failures.append(f"row {y} differs from the fixture left of the Y axis")
            break
    return failures


def check_curves(fixture_path, bmp_path, csv_path, txt_path):
    failures = []

    with open(csv_path, "rb") as f:
        data = f.read()
    want = expected_curves_csv()
    if data != "".join(r + "\r\n" for r in want).encode("ascii"):
        failures.append(f"{csv_path} holds {data!r}, expected {want!r} with CR LF")
        records = data.decode("utf-8", "replace").split("\r\n")
        names = [r.split(",")[0] for r in records[1:] if r]
        failures.append(
            f"{csv_path}: header {records[0]!r}, {names.count('Curve 1')} records of Curve 1 and "
            f"{names.count(SECOND_CURVE)} of {SECOND_CURVE} (expected {EDIT_KEPT} and "
            f"{len(SECOND_CLICKS)})"
        )

    with open(txt_path, "rb") as f:
        data = f.read()
    want = "".join(line + "\r\n" for line in expected_lines(SECOND_CLICKS)).encode("ascii")
    if data != want:
        failures.append(f"{txt_path} holds {data!r}, expected the current curve's {want!r}")

    with open(fixture_path, "rb") as f:
        fixture_data = f.read()
    with open(bmp_path, "rb") as f:
        saved_data = f.read()
    if len(saved_data) != len(fixture_data) or saved_data[:34] != fixture_data[:34]:
        return failures + [f"{bmp_path} is not a picture of the fixture's size and format"]
    fixture, saved = Bmp24(fixture_data), Bmp24(saved_data)

    # Each kept point's marker centre in its curve's colour.
    markers = [(c, FIRST_CURVE_COLOUR, f"Curve 1 P{i}") for i, c in enumerate(EDIT_CLICKS[:EDIT_KEPT])]
    markers += [(c, SECOND_CURVE_COLOUR, f"{SECOND_CURVE} P{i}") for i, c in enumerate(SECOND_CLICKS)]
    for (vx, vy), colour, what in markers:
        x, y = round(vx * SX), round(vy * SY)
        assert fixture.pixel(x, y) != colour, f"the {what} marker's colour is in the fixture"
        if saved.pixel(x, y) != colour:
            failures.append(f"{what} marker: ({x}, {y}) is {saved.pixel(x, y)}, not {colour}")
    # The undone point is drawn no more: no pixel of its marker in the pen colour. (The fixture
    # has no black; the labels are red.)
    for i, (vx, vy) in enumerate(EDIT_CLICKS[EDIT_KEPT:], start=EDIT_KEPT):
        cx, cy = round(vx * SX), round(vy * SY)
        spots = [(x, y) for y in range(cy - 6, cy + 7) for x in range(cx - 6, cx + 7)]
        drawn = [p for p in spots if saved.pixel(*p) == FIRST_CURVE_COLOUR]
        if drawn:
            failures.append(f"the undone P{i} is still drawn: {len(drawn)} black pixels at ({cx}, {cy})")
    return failures


def make_pdf():
    import zlib

    fixture = Bmp24(make_fixture())
    rows = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            rows += bytes(fixture.pixel(x, y))
    image = zlib.compress(bytes(rows), 6)
    w, h = WIDTH * 72 / 150, HEIGHT * 72 / 150  # points
    content = f"q {w:.2f} 0 0 {h:.2f} 0 0 cm /Im0 Do Q".encode()
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {w:.2f} {h:.2f}] "
        f"/Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>".encode(),
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
        b"/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n" % (WIDTH, HEIGHT, len(image))
        + image + b"\nendstream",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for n, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % n + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def main(argv):
    if len(argv) == 3 and argv[1] == "fixture":
        with open(argv[2], "wb") as f:
            f.write(make_fixture())
    elif len(argv) == 3 and argv[1] == "pdf":
        with open(argv[2], "wb") as f:
            f.write(make_pdf())
    elif len(argv) == 2 and argv[1] == "plan":
        print(f"view_size='{VIEW_W} {VIEW_H}' picture_size='{WIDTH} {HEIGHT}'")
        print(f"y_drag='{' '.join(f'{x} {y}' for x, y in Y_DRAG)}'")
        print(f"x_drag='{' '.join(f'{x} {y}' for x, y in X_DRAG)}'")
        print(f"x_row='{' '.join(map(str, X_ROW))}' y_row='{' '.join(map(str, Y_ROW))}'")
        print(f"clicks='{' '.join(f'{x} {y}' for x, y in CLICKS)}'")
        print(f"edit_clicks='{' '.join(f'{x} {y}' for x, y in EDIT_CLICKS)}'")
        print(f"second_clicks='{' '.join(f'{x} {y}' for x, y in SECOND_CLICKS)}'")
        print(f"second_curve='{SECOND_CURVE}'")
    elif len(argv) == 3 and argv[1] == "locate":
        where = locate(argv[2])
        if where is None:
            return 1
        print(*where)
    elif len(argv) == 5 and argv[1] == "check":
        failures = check(*argv[2:])
        for f in failures:
            print("FAIL:", f)
        if failures:
            return 1
        print("saved files hold what they must:", *expected_lines(), sep="\n  ")
    elif argv[1:3] == ["copied", "first"] and len(argv) == 4 or argv[1:] == ["copied", "second"]:
        picks = EDIT_CLICKS[: int(argv[3])] if argv[2] == "first" else SECOND_CLICKS
        sys.stdout.write("".join(f"{u}\t{v}\n" for u, v in (units(*c) for c in picks)))
    elif argv[1:] == ["two-curves-csv"]:
        sys.stdout.buffer.write("".join(r + "\r\n" for r in expected_curves_csv(CLICKS)).encode())
    elif len(argv) == 6 and argv[1] == "check-curves":
        failures = check_curves(*argv[2:])
        for f in failures:
            print("FAIL:", f)
        if failures:
            return 1
        print("the CSV holds both curves:", *expected_curves_csv(), sep="\n  ")
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0



def run(main):
    """Runs a fixture script's main: its status, or 1 with the reason for a file or a value that
    is wrong."""
    try:
        sys.exit(main(sys.argv))
    except (OSError, ValueError) as e:
        print(f"FAIL: {e}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    run(main)
