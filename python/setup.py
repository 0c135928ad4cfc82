"""Builds the zonvert package: CMake builds the compiled module and the
zonvert tool from the source tree this directory lies in (or, in an sdist,
from the copy of that tree in source/), and the module, the tool and the
shipped data join the Python files in the package.

    /usr/bin/python3 -m venv --system-site-packages ENV
    ENV/bin/pip install --no-build-isolation ./python     # offline
    ENV/bin/pip install ./python                          # with an index

Needs cmake 3.20+, a C++20 compiler and pybind11 (Debian: cmake g++
pybind11-dev python3-pybind11 python3-dev), and numpy to run.

Nothing is written into the source tree: the CMake build, build/ and the
egg-info lie in a temporary directory, an sdist is assembled in one, and an
editable installation keeps its compiled half (_zonvert_editable) in the
environment, beside the path entry that points at python/zonvert.
"""

import atexit
import fnmatch
import os
import re
import shutil
import subprocess
import sys
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.sdist import sdist

HERE = os.path.dirname(os.path.abspath(__file__))
# What an sdist carries of the source tree, in source/: everything at the
# top of the tree (so that what the CMake build reads is there however the
# tree grows) but its tests, benchmarks, scripts, CI and build directories;
# of python/, the three parts the CMake build reads.
SDIST_LEAVE_OUT = (".*", "build*", "cmake-build*", "out", "bench", "scripts", "tests", "python")
SDIST_PYTHON = ("CMakeLists.txt", "src", "zonvert")
SDIST_SKIP = ("__pycache__", "*.pyc")


def _source_root():
    for root in (os.path.dirname(HERE), os.path.join(HERE, "source")):
        if os.path.isfile(os.path.join(root, "include", "zv.h")):
            return root
    raise RuntimeError(f"no zonvert source tree around {HERE}: install from the tree with "
                       "pip install ./python, or from an sdist made by it")


ROOT = _source_root()


def _project_version():
    """The project version, one source for the tool, the libraries and the
    package: project(zonvert VERSION x.y.z) of the top CMakeLists.txt."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        match = re.search(r"project\(\s*zonvert\s+VERSION\s+([0-9][0-9.]*)", f.read())
    if not match:
        raise RuntimeError("CMakeLists.txt names no project(zonvert VERSION ...)")
    return match.group(1)


def _readme():
    with open(os.path.join(ROOT, "docs", "python.md"), encoding="utf-8") as f:
        return f.read()


# Build products outside the source tree, removed when setup.py ends.
SCRATCH = tempfile.mkdtemp(prefix="zonvert-build-")
atexit.register(shutil.rmtree, SCRATCH, True)


class CMakeBuild(build_ext):
    """The compiled module, the tool and the data from the CMake build."""

    def build_extension(self, ext):
        import pybind11

        build_dir = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(min(os.cpu_count() or 1, 4))
        subprocess.check_call([
            "cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
            "-DZONVERT_BUILD_TESTS=OFF", "-DZONVERT_BUILD_PYTHON=ON",
            f"-DPython3_EXECUTABLE={sys.executable}",
            f"-Dpybind11_DIR={pybind11.get_cmake_dir()}"])
        subprocess.check_call(["cmake", "--build", build_dir, "--target", "zonvert_python",
                               "-j", jobs])
        built = os.path.join(build_dir, "python", "zonvert")
        module = [f for f in os.listdir(built) if f.startswith("_zonvert") and f.endswith(".so")]
        if len(module) != 1:
            raise RuntimeError(f"expected one compiled module in {built}, found {module}")

        if getattr(self, "editable_mode", False):
            self._lay_out(built, module[0], self._editable_dir())
        self._lay_out(built, module[0], os.path.dirname(self.get_ext_fullpath(ext.name)))

    def copy_extensions_to_source(self):
        # setuptools copies the module into the source tree for editable and
        # in-place builds; an editable installation has its own copy in
        # _zonvert_editable instead, and the source tree stays as it is.
        if not getattr(self, "editable_mode", False):
            raise RuntimeError("an in-place build would write into the source tree: install "
                               "with pip install -e ./python (setuptools 64 or later)")

    @staticmethod
    def _lay_out(built, module, package_dir):
        """The module, the tool (bin/) and the data (data/) into package_dir."""
        os.makedirs(package_dir, exist_ok=True)
        shutil.copyfile(os.path.join(built, module), os.path.join(package_dir, module))
        for part in ("data", "bin"):
            shutil.rmtree(os.path.join(package_dir, part), ignore_errors=True)
            shutil.copytree(os.path.join(built, part), os.path.join(package_dir, part))

    def _editable_dir(self):
        """Where an editable installation's compiled half goes: the directory
        _zonvert_editable of the installation (the wheel being assembled),
        which zonvert/__init__.py looks for when the package directory has
        no compiled module; not the source tree."""
        install_lib = self.distribution.get_command_obj("install").install_lib
        if not install_lib or os.path.abspath(install_lib).startswith(HERE + os.sep):
            raise RuntimeError("this setuptools lays out editable installations in a way "
                               "this package does not know: install without -e")
        target = os.path.join(install_lib, "_zonvert_editable")
        os.makedirs(target, exist_ok=True)
        with open(os.path.join(target, "__init__.py"), "w", encoding="utf-8") as f:
            f.write('"""The compiled half of an editable zonvert installation: the module, '
                    'the tool and the data."""\nimport os\nDIRECTORY = '
                    'os.path.dirname(os.path.abspath(__file__))\n')
        return target


def _tree_files():
    """The files of the source tree an sdist carries: in a git checkout those
    git does not ignore (as they are in the working tree), else every file."""
    def git(*args):
        return subprocess.run(["git", "-C", ROOT, *args], capture_output=True,
                              check=True).stdout.decode()
    try:
        if os.path.realpath(git("rev-parse", "--show-toplevel").strip()) != \
                os.path.realpath(ROOT):
            raise OSError("not a checkout of its own")
        listed = git("ls-files", "-z", "--cached", "--others", "--exclude-standard").split("\0")
    except (OSError, subprocess.CalledProcessError):
        listed = [os.path.relpath(os.path.join(d, f), ROOT)
                  for d, _, files in os.walk(ROOT) for f in files]
    wanted = []
    for relative in filter(None, listed):
        parts = relative.replace(os.sep, "/").split("/")
        if parts[0] == "python":
            keep = len(parts) > 1 and parts[1] in SDIST_PYTHON
        else:
            keep = not any(fnmatch.fnmatch(parts[0], p) for p in SDIST_LEAVE_OUT)
        keep = keep and not any(fnmatch.fnmatch(p, s) for p in parts for s in SDIST_SKIP)
        path = os.path.join(ROOT, relative)
        if keep and os.path.isfile(path):
            wanted.append(path)
    return wanted


class Sdist(sdist):
    """An sdist that builds on its own: the package, and in source/ the parts
    of the source tree the CMake build reads; assembled in a temporary
    directory, not in the source tree."""

    def make_release_tree(self, base_dir, files):
        egg_info = self.get_finalized_command("egg_info").egg_info
        inside = [f for f in files if not os.path.isabs(f)]
        super().make_release_tree(base_dir, inside)
        shutil.copytree(egg_info, os.path.join(base_dir, os.path.basename(egg_info)))
        source = os.path.join(base_dir, "source")
        for path in _tree_files():
            relative = os.path.relpath(path, ROOT)
            os.makedirs(os.path.join(source, os.path.dirname(relative)), exist_ok=True)
            shutil.copy2(path, os.path.join(source, relative))

    def make_distribution(self):
        """make_distribution of distutils with the release tree in a
        temporary directory instead of the current one."""
        stage = tempfile.mkdtemp(prefix="zonvert-sdist-")
        try:
            base_dir = self.distribution.get_fullname()
            base_name = os.path.join(os.path.abspath(self.dist_dir), base_dir)
            self.make_release_tree(os.path.join(stage, base_dir), self.filelist.files)
            self.archive_files = []
            for fmt in self.formats:
                archive = self.make_archive(base_name, fmt, root_dir=stage, base_dir=base_dir,
                                            owner=self.owner, group=self.group)
                self.archive_files.append(archive)
                self.distribution.dist_files.append(("sdist", "", archive))
        finally:
            shutil.rmtree(stage, ignore_errors=True)


setup(
    name="zonvert",
    version=_project_version(),
    description="Exact coordinate conversion on numpy arrays, pandas, Dask and GeoPandas",
    long_description=_readme(),
    long_description_content_type="text/markdown",
    license="Proprietary: no licence granted yet; the NADCON grids in zonvert/data are "
            "public domain (see zonvert/data/NADCON-README.md)",
    packages=["zonvert"],
    package_data={"zonvert": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("zonvert._zonvert", sources=[])],
    cmdclass={"build_ext": CMakeBuild, "sdist": Sdist},
    python_requires=">=3.9",
    install_requires=["numpy"],
    extras_require={"pandas": ["pandas"], "dask": ["dask[array,dataframe]", "pandas"],
                    "geopandas": ["geopandas", "shapely", "pyproj"]},
    # The zonvert command on PATH: the tool shipped in the package, with the
    # package's data, as python -m zonvert runs it.
    entry_points={"console_scripts": ["zonvert = zonvert.__main__:main"]},
    zip_safe=False,
    options={"build": {"build_base": os.path.join(SCRATCH, "build")},
             "egg_info": {"egg_base": SCRATCH}},
)
