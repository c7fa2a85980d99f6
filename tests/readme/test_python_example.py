#!/usr/bin/env python3
"""Runs the code block of the README's "Use from Python" section as a user would run it, against
the local service stand-in. Arguments: the build's bin folder, README.md, the stand-in program."""
import os
import subprocess
import sys
import unittest

BIN, README, STANDIN = sys.argv[1:4]
del sys.argv[1:4]
SECTION = "## Use from Python"


def example_code():
    """The first ```python block after the section's heading."""
    text = open(README, encoding="utf-8").read()
    section = text[text.index(SECTION):]
    start = section.index("```python\n") + len("```python\n")
    return section[start:section.index("```", start)]


class ReadmeExample(unittest.TestCase):
    def test_the_example_signs_in_and_uploads(self):
        run = subprocess.run([sys.executable, "-", BIN, STANDIN], input=example_code(),
                             capture_output=True, text=True, timeout=240)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertRegex(run.stdout, r"part 1: 2 triangles, object object/wmesh/[0-9a-f]{32}\.drc, uploaded")


if __name__ == "__main__":
    unittest.main()
