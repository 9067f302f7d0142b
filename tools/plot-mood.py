#!/usr/bin/python3
"""Plots the mood of an emotion model over time: one line per feeling of the mood and, under
them, a band of the target colour (the first three mood intensities x 255) that the
simulation's central image walks towards.

    tools/plot-mood.py FILE [--out mood.png]

FILE is the program's event log (VENNORA_EVENT_LOG: time in seconds since the start) or
vennora-emotion's output (time in events: the loaded model is event 0). Lines that are not
a JSON object with a mood (a bad event line, a line cut short at the end of a log that is
still being written) are left out and counted. Needs matplotlib: tools/install-deps.sh --plot.
Exit status: 0 with the picture written, 1 when FILE holds no mood to plot or cannot be
read, 2 for wrong arguments, 3 without matplotlib.
"""
import argparse
import json
import sys


def read_moods(path):
    """(times, intensities per line, feeling names, colours, skipped lines, time label)."""
    times, moods, colors = [], [], []
    names = None
    skipped = 0
    from_log = None
    events = 0
    with open(path, encoding="utf-8", errors="replace") as f:
        for text in f:
            if not text.strip():
                continue
            try:
                line = json.loads(text)
            except ValueError:
                skipped += 1
                continue
            if not isinstance(line, dict):
                skipped += 1
                continue
            mood = line.get("mood")
            if "seconds" in line:
                from_log = True
                when = line["seconds"]
            elif "condition_id" in line or "actor" in line:
                if from_log is None:
                    from_log = False
                when = events
                events += 1
            else:
                skipped += 1
                continue
            if not isinstance(mood, list) or not mood or not all(isinstance(v, (int, float)) for v in mood):
                skipped += 1
                continue
            times.append(when)
            moods.append(mood)
            color = line.get("color")
            colors.append(tuple(c / 255.0 for c in color) if isinstance(color, list) and len(color) == 3 else None)
            if isinstance(line.get("feelings"), list) and len(line["feelings"]) == len(mood):
                names = [n if isinstance(n, str) else f"feeling {i}" for i, n in enumerate(line["feelings"])]
    label = "seconds since the start" if from_log else "event"
    return times, moods, names, colors, skipped, label


def main(argv):
    parser = argparse.ArgumentParser(
        prog="plot-mood.py", description="Plots the mood's intensities and the target colour over time.")
    parser.add_argument("file", help="an event log of vennora, or the output of vennora-emotion")
    parser.add_argument("--out", default="mood.png", help="the picture to write (default: mood.png)")
    args = parser.parse_args(argv)

    try:
        times, moods, names, colors, skipped, label = read_moods(args.file)
    except OSError as error:
        print(f"plot-mood: cannot read {args.file}: {error.strerror}", file=sys.stderr)
        return 1
    if not moods:
        print(f"plot-mood: {args.file} holds no line with a mood ({skipped} lines left out)", file=sys.stderr)
        return 1
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("plot-mood: matplotlib is missing; tools/install-deps.sh --plot installs it", file=sys.stderr)
        return 3

    width = max(len(m) for m in moods)
    if names is None or len(names) != width:
        names = [f"feeling {i}" for i in range(width)]
    fig, (lines, band) = plt.subplots(2, 1, sharex=True, figsize=(9, 5),
                                      gridspec_kw={"height_ratios": [5, 1]})
    for i, name in enumerate(names):
        lines.plot(times, [m[i] if i < len(m) else float("nan") for m in moods], label=name, linewidth=1.2,
                   drawstyle="steps-post")  # a mood holds until the next evaluation
    lines.set_ylabel("intensity")
    lines.legend(loc="upper left", fontsize="small", ncol=min(len(names), 6))
    lines.grid(alpha=0.3)

    # Each colour holds from its line to the next one; the last for one mean step.
    step = (times[-1] - times[0]) / (len(times) - 1) if len(times) > 1 else 1
    ends = times[1:] + [times[-1] + (step or 1)]
    for start, end, color in zip(times, ends, colors):
        if color is not None:
            band.axvspan(start, end, color=color, linewidth=0)
    band.set_yticks([])
    band.set_ylabel("target\ncolour", rotation=0, ha="right", va="center")
    band.set_xlabel(label)
    fig.tight_layout()
    try:
        fig.savefig(args.out, dpi=80)
    except OSError as error:
        print(f"plot-mood: cannot write {args.out}: {error.strerror}", file=sys.stderr)
        return 1
    note = f", {skipped} lines left out" if skipped else ""
    print(f"plot-mood: {len(moods)} moods of {len(names)} feelings from {args.file} in {args.out}{note}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
