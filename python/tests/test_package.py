"""The package as shipped: one version (the CMake project's, the tool's),
python -m zonvert running the tool on the package's data, type stubs that
match what the modules define, and py.typed."""

import ast
import inspect
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

import zonvert
import zonvert.dask
import zonvert.geopandas
import zonvert.pandas
import zonvert.shapely

SOURCE = Path(__file__).resolve().parents[2]
PACKAGE = Path(zonvert.__file__).resolve().parent


def _run(*args, env=None):
    environment = {k: v for k, v in os.environ.items() if k != "ZONVERT_DATA"}
    environment.update(env or {})
    return subprocess.run([sys.executable, "-m", "zonvert", *args], capture_output=True,
                          text=True, env=environment, timeout=120)


def test_one_version_for_the_project_the_tool_and_the_package():
    text = (SOURCE / "CMakeLists.txt").read_text()
    project = re.search(r"project\(zonvert VERSION ([0-9.]+)", text).group(1)
    assert zonvert.__version__ == project
    got = _run("--version")
    assert (got.returncode, got.stdout.strip()) == (0, f"zonvert {project}")


@pytest.mark.parametrize("args, status, stdout, stderr", [
    (["to-grid", "spcs27:0405", "34", "-118"], 0, "2000000.000 181960.117", ""),
    (["to-grid", "spcs27:0405", "--no-such-option"], 2, "", "--no-such-option"),
    (["zones", "spcs27:0405"], 0, "spcs27:0405", ""),
])
def test_python_m_zonvert_runs_the_tool_on_the_package_data(args, status, stdout, stderr):
    got = _run(*args)
    assert got.returncode == status, got
    assert stdout in got.stdout and stderr in got.stderr


def test_python_m_zonvert_leaves_a_data_directory_of_the_callers_alone(tmp_path):
    got = _run("to-grid", "spcs27:0405", "34", "-118", env={"ZONVERT_DATA": str(tmp_path)})
    assert got.returncode != 0 and str(tmp_path) in got.stderr


def _stub_names(path):
    """The names a stub defines at its top level."""
    names = set()
    for node in ast.parse(path.read_text()).body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    return names


def _stub_functions(path):
    """{qualified name: parameter names} of the functions of a stub."""
    found = {}

    def visit(body, prefix):
        for node in body:
            if isinstance(node, ast.ClassDef):
                visit(node.body, f"{node.name}.")
            elif isinstance(node, ast.FunctionDef) and not node.name.startswith("__") or \
                    isinstance(node, ast.FunctionDef) and node.name == "__init__":
                if any(isinstance(d, ast.Name) and d.id == "property"
                       for d in node.decorator_list):
                    continue
                a = node.args
                names = [p.arg for p in a.posonlyargs + a.args + a.kwonlyargs]
                found[prefix + node.name] = [n for n in names if n not in ("self", "cls")]
    visit(ast.parse(path.read_text()).body, "")
    return found


@pytest.mark.parametrize("module", [zonvert, zonvert.pandas, zonvert.dask, zonvert.shapely,
                                    zonvert.geopandas],
                         ids=lambda m: m.__name__)
def test_type_stubs_match_the_modules(module):
    stub = Path(module.__file__).with_suffix(".pyi")
    assert set(module.__all__) <= _stub_names(stub)
    functions = _stub_functions(stub)
    for qualified, names in functions.items():
        obj = module
        for part in qualified.split("."):
            obj = getattr(obj, part)
        runtime = [p.name for p in inspect.signature(obj).parameters.values()
                   if p.name != "self" and p.kind not in (p.VAR_POSITIONAL, p.VAR_KEYWORD)]
        assert runtime == names, qualified


def test_the_package_says_it_is_typed():
    assert (PACKAGE / "py.typed").is_file()
