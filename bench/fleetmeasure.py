#!/usr/bin/env python3
"""Runs one command and measures it for bench-fleet.sh: wall time, CPU of
the whole process tree, peak resident memory of the command itself and of
the largest of its children (the workers), sampled from /proc.

    fleetmeasure.py OUTPUT -- command [args...]

The command's standard output goes to OUTPUT; one line of figures to ours.
"""
import os
import subprocess
import sys
import time


def peak_kib(pid):
    try:
        with open(f"/proc/{pid}/status", encoding="ascii") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children", encoding="ascii") as listing:
            return [int(p) for p in listing.read().split()]
    except OSError:
        return []


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    start = time.monotonic()
    with open(sys.argv[1], "wb") as out:
        child = subprocess.Popen(sys.argv[3:], stdout=out)
        parent_peak = worker_peak = 0
        while child.poll() is None:
            parent_peak = max(parent_peak, peak_kib(child.pid))
            for worker in children(child.pid):
                worker_peak = max(worker_peak, peak_kib(worker))
            time.sleep(0.05)
    wall = time.monotonic() - start
    usage = os.times()
    cpu = usage.children_user + usage.children_system
    print(f"{wall:8.1f} s wall  {cpu:8.1f} s CPU  parent {parent_peak / 1024:6.1f} MiB  "
          f"worker {worker_peak / 1024:6.1f} MiB  exit {child.returncode}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
