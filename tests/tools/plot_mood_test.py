#!/usr/bin/python3
"""tools/plot-mood.py on vennora-emotion's output and on an event log: the picture is
written with the target colours in its band, lines without a mood are left out and
counted, and files with nothing to plot are refused with a clear line.

    plot_mood_test.py VENNORA_EMOTION   (matplotlib installed: tools/install-deps.sh --plot)
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PLOT = os.path.join(ROOT, "tools", "plot-mood.py")
RESOURCES = os.path.join(ROOT, "resources")
TOOL = None  # from the command line


def plot(*args):
    return subprocess.run([sys.executable, PLOT, *args], capture_output=True, text=True)


def pixels(path):
    import matplotlib.image
    picture = matplotlib.image.imread(path)  # floats 0..1, rows from the top
    return [tuple(round(c * 255) for c in p[:3]) for row in picture for p in row]


class PlotMood(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def test_the_tools_output_is_plotted_by_event(self):
        with open(self.path("events"), "w") as f:
            f.write("0 0\n1 2\nnot an event\n3 1\n")
        with open(self.path("events"), encoding="utf-8") as events, open(self.path("tool.jsonl"), "w") as out:
            subprocess.run([TOOL, os.path.join(RESOURCES, "vnr.svc"), os.path.join(RESOURCES, "vnr_pattern.svp")],
                           stdin=events, stdout=out, check=True)
        done = plot(self.path("tool.jsonl"), "--out", self.path("tool.png"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("4 moods of 6 feelings", done.stdout)  # the loaded model and three events
        self.assertIn("1 lines left out", done.stdout)        # the bad event line's error
        with open(self.path("tool.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_a_log_shows_its_target_colours_and_skips_a_cut_line(self):
        lines = [{"frame": 90 + i, "seconds": 1.5 + i, "world_frame": 2 + i, "actor": 0, "object": 0, "ok": True,
                  "mood": mood, "feelings": ["joy", "calm", "wonder"], "reaction": "hum", "color": color,
                  "agents": 10 - i}
                 for i, (mood, color) in enumerate([([1.0, 0.0, 0.0], [255, 0, 0]), ([0.0, 0.0, 1.0], [0, 0, 255]),
                                                    ([0.0, 0.0, 1.0], [0, 0, 255])])]
        with open(self.path("mood.jsonl"), "w") as f:
            for line in lines:
                f.write(json.dumps(line) + "\n")
            f.write('{"frame": 99, "seconds": 9.0, "mo')  # the line being written when the log was read
        out = self.path("mood.png")
        done = plot(self.path("mood.jsonl"), "--out", out)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("3 moods of 3 feelings", done.stdout)
        self.assertIn("1 lines left out", done.stdout)
        seen = pixels(out)
        # The band: red for the first second, blue for the two after it.
        self.assertGreater(seen.count((255, 0, 0)), 1000)
        self.assertGreater(seen.count((0, 0, 255)), 2 * 1000)

    def test_nothing_to_plot_is_refused(self):
        with open(self.path("empty.jsonl"), "w") as f:
            f.write('{"line": 2, "error": "expected two integers: ACTOR OBJECT"}\nnot json\n')
        for args, status, told in [
                ([self.path("empty.jsonl")], 1, "holds no line with a mood (2 lines left out)"),
                ([self.path("missing.jsonl")], 1, "cannot read"),
                ([], 2, "usage"),
        ]:
            with self.subTest(args=args):
                done = plot(*args, "--out", self.path("never.png"))
                self.assertEqual(done.returncode, status)
                self.assertIn(told, done.stderr)
                self.assertFalse(os.path.exists(self.path("never.png")))


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
