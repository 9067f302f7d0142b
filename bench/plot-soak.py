#!/usr/bin/python3
"""Plots soak_simulation's JSON Lines: resident memory and frame time per minute, one line
per run, and prints the soak's goals for each run: the last ten minutes' memory against
minute ten (goal: within 2 %) and the frame time of the last minute against minute ten.

    bench/plot-soak.py RUN.jsonl [RUN.jsonl ...] [--out soak.png]
"""
import argparse
import json
import os
import sys


def read_run(path):
    """The run's records; lines that are not JSON objects (an older run's library banner, a
    last line cut short by a kill) are skipped."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            try:
                row = json.loads(line)
            except ValueError:
                continue
            if isinstance(row, dict) and "minute" in row:
                rows.append(row)
    return rows


def summary(name, rows):
    by_minute = {r["minute"]: r for r in rows}
    if 10 not in by_minute:
        return f"{name}: fewer than ten minutes recorded"
    base = by_minute[10]
    last = [r for r in rows if r["minute"] > max(by_minute) - 10]
    worst = max(abs(r["rss_mib"] - base["rss_mib"]) / base["rss_mib"] for r in last)
    end = rows[-1]
    return (f"{name}: memory at minute 10 {base['rss_mib']:.1f} MiB, last {end['rss_mib']:.1f} MiB, "
            f"worst of the last ten minutes {worst * 100:.2f} % off minute 10 "
            f"({'within' if worst <= 0.02 else 'outside'} 2 %); frame time mean {base['frame_ms_mean']:.3f} ms "
            f"at minute 10, {end['frame_ms_mean']:.3f} ms at minute {end['minute']} "
            f"(p99 {base['frame_ms_p99']:.3f} -> {end['frame_ms_p99']:.3f}); "
            f"bodies {base['bodies']} -> {end['bodies']}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("runs", nargs="+")
    parser.add_argument("--out", default="soak.png")
    args = parser.parse_args()
    runs = [(os.path.splitext(os.path.basename(p))[0], read_run(p)) for p in args.runs]
    for name, rows in runs:
        print(summary(name, rows))
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("plot-soak: matplotlib is missing; tools/install-deps.sh --plot installs it", file=sys.stderr)
        return 1
    fig, (memory, frame) = plt.subplots(2, 1, sharex=True, figsize=(8, 6))
    for i, (name, rows) in enumerate(runs):
        color = f"C{i}"  # one colour per run in both plots
        minutes = [r["minute"] for r in rows]
        memory.plot(minutes, [r["rss_mib"] for r in rows], marker=".", color=color, label=name)
        frame.plot(minutes, [r["frame_ms_mean"] for r in rows], marker=".", color=color, label=f"{name} mean")
        frame.plot(minutes, [r["frame_ms_p99"] for r in rows], linestyle=":", color=color, label=f"{name} p99")
    memory.set_ylabel("resident memory (MiB)")
    frame.set_ylabel("frame work (ms)")
    frame.set_xlabel("minute")
    memory.legend()
    frame.legend(fontsize="small")
    fig.tight_layout()
    fig.savefig(args.out, dpi=80)
    return 0


if __name__ == "__main__":
    sys.exit(main())
