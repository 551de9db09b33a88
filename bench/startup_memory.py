#!/usr/bin/env python3
"""Start-up time and memory of Velto against a minimal WebKitGTK window, measured in the
same run under one private Xvfb: time from exec to the first view's load-finished line on
standard output, and the PSS summed over the process tree (UI, web and network processes)
once loaded. Runs the two programs in turn (A B A B) and prints the medians and the ratio
of each pair with its median."""
import argparse
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def start_xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    data = b""
    deadline = time.time() + 10
    while not data.endswith(b"\n") and time.time() < deadline:
        ready, _, _ = select.select([r], [], [], 0.5)
        if ready:
            chunk = os.read(r, 64)
            if not chunk:
                break
            data += chunk
    os.close(r)
    if not data.strip():
        proc.kill()
        sys.exit("Xvfb did not start")
    return proc, ":" + data.decode().strip()


def descendants(pid):
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        try:
            with open(f"/proc/{p}/task/{p}/children") as f:
                todo.extend(int(c) for c in f.read().split())
        except OSError:
            pass
    return out


def pss_kib(pids):
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def one_run(cmd, ready, env, settle):
    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    elapsed, buf = None, b""
    deadline = t0 + 30
    while time.monotonic() < deadline:
        r, _, _ = select.select([proc.stdout], [], [], 0.2)
        if r:
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                break
            buf += chunk
            if ready.search(buf.decode(errors="replace")):
                elapsed = time.monotonic() - t0
                break
    mem = None
    if elapsed is not None:
        time.sleep(settle)
        mem = pss_kib(descendants(proc.pid))
    os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()
    return elapsed, mem


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--settle", type=float, default=1.5)
    ap.add_argument("--baseline", required=True, help="minimal WebKitGTK program")
    ap.add_argument("--baseline-args", default="")
    ap.add_argument("--velto", required=True)
    ap.add_argument("--velto-ready", default=r"Main window page loaded")
    args = ap.parse_args()

    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="velto_bench_")
    try:
        # The bus's socket in the run's folder, not in /tmp where the session configuration puts it.
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={home}/bus",
                                "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        address = bus.stdout.readline().decode().strip()
        results = {"baseline": ([], []), "velto": ([], [])}
        for i in range(args.runs + 1):  # the first pair warms the caches and is not counted
            for name, cmd, ready in (("baseline", [args.baseline] + args.baseline_args.split(), re.compile("loaded")),
                                     ("velto", [args.velto], re.compile(args.velto_ready))):
                run_home = os.path.join(home, f"{name}-{i}")
                os.makedirs(os.path.join(run_home, "runtime"), mode=0o700)
                env = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=address, HOME=run_home,
                           XDG_DATA_HOME=os.path.join(run_home, "data"),
                           XDG_CONFIG_HOME=os.path.join(run_home, "config"),
                           XDG_CACHE_HOME=os.path.join(run_home, "cache"),
                           XDG_RUNTIME_DIR=os.path.join(run_home, "runtime"))
                env.pop("WAYLAND_DISPLAY", None)
                t, m = one_run(cmd, ready, env, args.settle)
                if t is None:
                    sys.exit(f"{name} never reported its page loaded")
                if i > 0:
                    results[name][0].append(t)
                    results[name][1].append(m)
        # Each Velto run against the minimal run just before it (A B A B): a pair shares the
        # machine's state of that moment, so the ratio of the pair is what is compared.
        bts, bms = results["baseline"]
        vts, vms = results["velto"]
        time_ratios = [v / b for v, b in zip(vts, bts)]
        mem_ratios = [v / b for v, b in zip(vms, bms)]
        fmt_list = lambda xs: " ".join(f"{x:.2f}" for x in xs)
        print(f"start to page loaded, median of {args.runs}: minimal WebKitGTK {statistics.median(bts):.3f} s, "
              f"Velto {statistics.median(vts):.3f} s; ratio of each pair {fmt_list(time_ratios)}, "
              f"median {statistics.median(time_ratios):.2f} (target 1.10)")
        print(f"PSS of all processes, median: minimal WebKitGTK {statistics.median(bms) / 1024:.0f} MiB, "
              f"Velto {statistics.median(vms) / 1024:.0f} MiB; ratio of each pair {fmt_list(mem_ratios)}, "
              f"median {statistics.median(mem_ratios):.2f} (target 1.00)")
        bus.kill()
    finally:
        xvfb.kill()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
