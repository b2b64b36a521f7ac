#!/usr/bin/env python3
"""How score.py judges cuts, on a three-track truth:

    python3 bench/corpus/test_score.py
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import score  # noqa: E402

# Lead-in to 5 s; track 1 5-100, gap to 102; track 2 102-200 segues into
# track 3 200-300; run-out from 300 to 320.
TRUTH = """side t
kind lp
format 44100 16 2
made test
duration 320
tracks 3
noise_floor -55
lead_in_end 5
run_out_start 300
sleeve 1:36,1:38,1:40
track 1 5 100 a
track 2 102 200 b
track 3 200 300 c
boundary 1 100 102 gap
boundary 2 200 200 segue
span soft-intro 2 102 110 6 s at -30 dB (-50 dBFS), 2 s crescendo
"""


class Judge(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        fd, cls.path = tempfile.mkstemp(suffix=".truth")
        with os.fdopen(fd, "w") as f:
            f.write(TRUTH)
        cls.side = score.Side(cls.path)

    @classmethod
    def tearDownClass(cls):
        os.remove(cls.path)

    def test_cases(self):
        # cuts -> (correct, found, inside, deep, edge)
        cases = [
            ([101.0, 200.0], (2, 2, 0, 0, 0)),          # both right
            ([99.76, 102.24], (2, 1, 0, 0, 0)),         # the gap's tolerance both ways; found once
            ([99.7], (0, 0, 1, 0, 0)),                  # just outside the tolerance
            ([198.6, 201.4], (2, 1, 0, 0, 0)),          # a segue's 1.5 s either way
            ([198.4], (0, 0, 1, 0, 0)),
            ([2.0, 5.2, 310.0, 299.8], (0, 0, 0, 0, 4)),  # lead-in and run-out
            ([106.0], (0, 0, 1, 1, 0)),                 # 3.75 s past the widened gap: deep
            ([], (0, 0, 0, 0, 0)),
        ]
        for cuts, want in cases:
            s, wrong, missed = score.judge(self.side, cuts, False)
            got = (s.correct, s.found, s.inside, s.deep, s.edge)
            self.assertEqual(got, want, cuts)
            self.assertEqual(len(missed), 2 - s.found, cuts)

    def test_precision_recall_and_exact(self):
        s, _, _ = score.judge(self.side, [101.0, 101.5, 150.0], True)
        p, r, f = s.prf()
        self.assertAlmostEqual(p, 1 / 3)
        self.assertAlmostEqual(r, 1 / 2)
        self.assertFalse(s.exact)
        s, _, _ = score.judge(self.side, [101.0, 199.0], True)
        self.assertTrue(s.exact)
        self.assertEqual(s.prf(), (1.0, 1.0, 1.0))

    def test_a_wrong_cut_is_told_by_where_it_fell(self):
        _, wrong, _ = score.judge(self.side, [106.0], False)
        c, where, depth = wrong[0]
        text = score.describe_cut(self.side, c, where, depth)
        self.assertIn("4.0 s after the start of track 2", text)
        self.assertIn("soft intro", text)


if __name__ == "__main__":
    unittest.main()
