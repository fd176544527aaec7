#!/usr/bin/env python3
"""CPU time to open a large chart, until the program is idle: zelm against its peers.

  open_big.py REPETITIONS FOLDER ZELM

Opens FOLDER/big.jpg and FOLDER/big.png, each in zelm, in g3data and, when it is installed, in
Engauge (engauge-digitizer), on the X display in $DISPLAY. Each run starts the program with the
file and reads its CPU time (user + system, all its threads, from /proc/PID/stat) until its
window is mapped and the CPU time has not grown for IDLE seconds; the program is then killed.
The programs alternate, each round in another order, after a warm-up round that is not counted,
so that caches and the machine's load fall on all alike. Prints the medians and, per file,
zelm's over g3data's (the goal is at most 0.9); Engauge's is shown beside.
"""

import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

GOAL = 0.9
IDLE = 0.5  # seconds without a tick of CPU time
POLL = 0.01
TIMEOUT = 120.0
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of the process, all threads, or None once it has gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return None
    # After the command's closing bracket: state is field 3, utime field 14, stime field 15.
    return (int(fields[11]) + int(fields[12])) / TICK


def window_mapped(pid):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def cpu_until_idle(argv, env):
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        start = time.monotonic()
        last_cpu, last_change, mapped, next_look = 0.0, start, False, start
        while True:
            time.sleep(POLL)
            now = time.monotonic()
            cpu = cpu_seconds(proc.pid)
            if cpu is None or proc.poll() is not None:
                raise RuntimeError(f"{argv[0]} ended before it was idle (exit code {proc.poll()})")
            if cpu != last_cpu:
                last_cpu, last_change = cpu, now
            if not mapped and now >= next_look:
                mapped = window_mapped(proc.pid)
                next_look = now + 0.05
            if mapped and now - last_change >= IDLE:
                return last_cpu
            if now - start > TIMEOUT:
                raise RuntimeError(f"{argv[0]} was not idle after {TIMEOUT:.0f} s")
    finally:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    repetitions, folder, zelm = int(argv[1]), argv[2], os.path.abspath(argv[3])
    home = tempfile.mkdtemp(prefix="zelm-open-big.")
    os.chmod(home, 0o700)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_"))}
    env.update(HOME=home, XDG_RUNTIME_DIR=home, XDG_CONFIG_HOME=f"{home}/config",
               XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
               QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8", NO_AT_BRIDGE="1")
    programs = {"zelm": [zelm], "g3data": ["g3data"]}
    if shutil.which("engauge"):
        programs["engauge"] = ["engauge"]
    else:
        print("engauge-digitizer is not installed: only zelm and g3data are compared")
    names = list(programs)
    try:
        for name in ("big.jpg", "big.png"):
            path = os.path.join(folder, name)
            size = os.path.getsize(path)
            times = {p: [] for p in names}
            for p in names:
                cpu_until_idle(programs[p] + [path], env)  # warm-up: libraries, fonts, the file
            for i in range(repetitions):
                order = names[i % len(names):] + names[:i % len(names)]
                for p in order:
                    times[p].append(cpu_until_idle(programs[p] + [path], env))
            print(f"{name} ({size / 1e6:.1f} MB), CPU until idle, median of {repetitions}:")
            for p in names:
                print(f"{p:>12}: {statistics.median(times[p]):6.2f} s "
                      f"(from {min(times[p]):.2f} to {max(times[p]):.2f} s)")
            ratio = statistics.median(times["zelm"]) / statistics.median(times["g3data"])
            verdict = "met" if ratio <= GOAL else "missed"
            print(f"{'ratio':>12}: {ratio:.3f} (zelm / g3data; goal <= {GOAL}, {verdict})")
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except RuntimeError as e:
        print(f"error: {e}", file=sys.stderr)
        sys.exit(1)
