#!/usr/bin/env python3
"""Start-up to the first painted window of two programs, measured side by side.

  measure.py REPETITIONS PLUGIN_DIR PROGRAM BASELINE

Each run starts the program with the first-paint plugin loaded (see FirstPaint.cpp) and takes
the time from just before the process is started to the moment the plugin reports that the
first window has been painted and flushed; the plugin then ends the process. The two programs
alternate, each round with the other one first, after a warm-up round that is not counted, so
that caches and the machine's load fall on both alike. Prints the medians and their ratio.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(program, env):
    start = time.monotonic_ns()
    proc = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        line = proc.stdout.readline().decode(errors="replace").split()
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise RuntimeError(f"{program} did not end after its first paint")
    if len(line) != 2 or line[0] != "first-paint":
        raise RuntimeError(f"{program} reported no first paint (exit code {proc.returncode})")
    return (int(line[1]) - start) / 1e6


def quartiles(values):
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    repetitions, plugin_dir, program, baseline = int(argv[1]), argv[2], argv[3], argv[4]
    work = tempfile.mkdtemp(prefix="zelm-startup.")
    os.chmod(work, 0o700)
    env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
    env.update(
        QT_QPA_PLATFORM="xcb",
        QT_PLUGIN_PATH=plugin_dir,
        QT_QPA_GENERIC_PLUGINS="zelmfirstpaint",
        XDG_RUNTIME_DIR=work,
        XDG_CONFIG_HOME=work,
        LC_ALL="C.UTF-8",
    )
    names = {program: os.path.basename(program), baseline: os.path.basename(baseline)}
    times = {program: [], baseline: []}
    for p in (program, baseline):
        run_once(p, env)  # warm-up: shared libraries, fonts and their caches
    for i in range(repetitions):
        for p in (program, baseline) if i % 2 == 0 else (baseline, program):
            times[p].append(run_once(p, env))
    for p in (program, baseline):
        lo, hi = quartiles(times[p])
        print(f"{names[p]:>12}: median {statistics.median(times[p]):7.1f} ms "
              f"(quartiles {lo:.1f} to {hi:.1f} ms, {len(times[p])} runs)")
    ratio = statistics.median(times[program]) / statistics.median(times[baseline])
    verdict = "met" if ratio <= 1.15 else "missed"
    print(f"{'ratio':>12}: {ratio:.3f} ({names[program]} / {names[baseline]}; goal <= 1.15, {verdict})")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except RuntimeError as e:
        print(f"error: {e}", file=sys.stderr)
        sys.exit(1)
