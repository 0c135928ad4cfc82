"""The Python examples of README.md and docs/recipes.md run as written.

Each ```python block of those files is run from the top of the source tree
(the examples read files of examples/); where a ```text block follows it
directly, that is what the example prints and must print.  The files are
those of the source tree this test lies in; an installation tested without
them skips.
"""

import contextlib
import io
import re
from pathlib import Path

import pytest

SOURCE = Path(__file__).resolve().parents[2]
FILES = ["README.md", "docs/recipes.md"]

BLOCK = re.compile(r"^```python\n(.*?)^```\n(?:\n```text\n(.*?)^```\n)?", re.M | re.S)


def examples():
    cases = []
    for name in FILES:
        path = SOURCE / name
        if not path.is_file():
            continue
        text = path.read_text(encoding="utf-8")
        for match in BLOCK.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            cases.append(pytest.param(match.group(1), match.group(2), id=f"{name}:{line}"))
    return cases


CASES = examples()


@pytest.mark.skipif(not CASES, reason="README.md and docs/recipes.md are not beside this test")
@pytest.mark.parametrize("code,printed", CASES)
def test_example_runs_and_prints_what_the_text_shows(code, printed, monkeypatch):
    monkeypatch.chdir(SOURCE)
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        exec(compile(code, "<example>", "exec"), {"__name__": "__example__"})
    if printed is not None:
        assert out.getvalue() == printed


def test_the_pattern_finds_blocks_and_their_output():
    text = "x\n```python\nprint(1)\n```\n\n```text\n1\n```\n```python\npass\n```\n"
    found = [(m.group(1), m.group(2)) for m in BLOCK.finditer(text)]
    assert found == [("print(1)\n", "1\n"), ("pass\n", None)]
