"""Builds the wheel of `import vedomix`: the module, libvedomix's C API and
the core compiled into one extension, so the wheel needs no shared library
installed beside it. Run from a copy of the source tree that holds core/,
lib/ and python/ (pip wheel --no-build-isolation python/)."""
import os
import re
import subprocess
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
TOP = HERE.parent


def version():
    text = (TOP / "CMakeLists.txt").read_text()
    return re.search(r"project\(vedomix VERSION ([0-9.]+)", text).group(1)


def include_dirs():
    dirs = [str(TOP), str(TOP / "lib" / "include")]
    try:
        import pybind11  # a pip-installed pybind11; Debian's headers are in /usr/include

        dirs.append(pybind11.get_include())
    except ImportError:
        pass
    return dirs


def core_libraries():
    """The compiler and linker flags of the system libraries core links (its
    CMakeLists names them to pkg-config), so the wheel follows core's needs."""
    text = (TOP / "core" / "CMakeLists.txt").read_text()
    packages = []
    for match in re.finditer(r"pkg_check_modules\(\w+([^)]*)\)", text):
        packages += [w for w in match.group(1).split() if w not in ("REQUIRED", "IMPORTED_TARGET", "QUIET")]
    cflags, libs = [], []
    for package in packages:
        try:
            done = subprocess.run(["pkg-config", "--cflags", "--libs", package], check=True,
                                  stdout=subprocess.PIPE, text=True)
        except (OSError, subprocess.CalledProcessError):
            raise SystemExit(f"setup.py: core needs {package}, which pkg-config does not find")
        for flag in done.stdout.split():
            (libs if flag.startswith(("-l", "-L")) else cflags).append(flag)
    return cflags, libs


CORE_CFLAGS, CORE_LIBS = core_libraries()


class ParallelBuild(build_ext):
    """The core's sources compiled side by side, not one after another."""

    def build_extensions(self):
        compiler = self.compiler
        jobs = int(os.environ.get("VEDOMIX_JOBS", os.cpu_count() or 1))

        def compile_parallel(sources, output_dir=None, macros=None, include_dirs=None,
                             debug=0, extra_preargs=None, extra_postargs=None, depends=None):
            macros, objects, extra, pp_opts, build = compiler._setup_compile(
                output_dir, macros, include_dirs, sources, depends, extra_postargs)
            cc_args = compiler._get_cc_args(pp_opts, debug, extra_preargs)

            def one(obj):
                src, ext = build[obj]
                compiler._compile(obj, src, ext, cc_args, extra, pp_opts)

            with ThreadPoolExecutor(max_workers=jobs) as pool:
                list(pool.map(one, objects))
            return objects

        compiler.compile = compile_parallel
        super().build_extensions()


def sources():
    names = sorted(str(p) for p in (TOP / "core").glob("*.cpp"))
    return names + [str(TOP / n) for n in
                    ("lib/vedomix.cpp", "lib/vedomix_core_adapter.cpp", "python/vedomix_module.cpp")]


extension = Extension(
    "vedomix",
    sources=sources(),
    include_dirs=include_dirs(),
    define_macros=[("VEDOMIX_VERSION", '"%s"' % version())],
    extra_compile_args=["-std=c++20", "-O2", "-fvisibility=hidden", *CORE_CFLAGS],
    extra_link_args=CORE_LIBS,
    language="c++",
)

setup(
    version=version(),
    ext_modules=[extension],
    cmdclass={"build_ext": ParallelBuild},
    zip_safe=False,
)
