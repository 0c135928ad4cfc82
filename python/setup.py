"""Builds the zonvert package: CMake builds the compiled module from the
source tree this directory lies in, and the module and the shipped data
join the Python files in the package.

    /usr/bin/python3 -m venv --system-site-packages ENV
    ENV/bin/pip install --no-build-isolation ./python

Needs cmake, a C++20 compiler, pybind11 and numpy (Debian: cmake g++
pybind11-dev python3-pybind11 python3-numpy python3-dev); no network.
"""

import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        if not os.path.isfile(os.path.join(ROOT, "include", "zv.h")):
            raise RuntimeError(f"{ROOT} is not the zonvert source tree: install from it "
                               "with pip install ./python")
        import pybind11

        build_dir = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        jobs = str(min(os.cpu_count() or 1, 4))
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
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(built, module[0]), target)
        data = os.path.join(os.path.dirname(target), "data")
        shutil.rmtree(data, ignore_errors=True)
        shutil.copytree(os.path.join(built, "data"), data)


setup(
    name="zonvert",
    version="0.1.0",
    description="Exact coordinate conversion on numpy arrays, pandas and Dask",
    packages=["zonvert"],
    ext_modules=[Extension("zonvert._zonvert", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.9",
    install_requires=["numpy"],
    zip_safe=False,
)
