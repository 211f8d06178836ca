#!/bin/bash
# The Python module built as a wheel from a copy of the sources, installed
# into a folder of its own and put through the module's tests there.
# Usage: test_wheel.sh PYTHON VEDOMIX-TRANSLIT (the informal reader's data from
# $VEDOMIX_INFORMAL_DATA: the wheel does not carry it)
set -eu
PYTHON=${1:?python}
export VEDOMIX_TRANSLIT=${2:?vedomix-translit}
SOURCE_DIR=${VEDOMIX_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export PIP_NO_CACHE_DIR=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PYTHONDONTWRITEBYTECODE=1
mkdir "$WORK/src"
cp -r "$SOURCE_DIR"/CMakeLists.txt "$SOURCE_DIR"/core "$SOURCE_DIR"/lib "$SOURCE_DIR"/python "$WORK/src/"
(cd "$WORK/src" && "$PYTHON" -m pip wheel --no-build-isolation --no-deps -w "$WORK/dist" ./python) \
    > "$WORK/build.log" 2>&1 || { cat "$WORK/build.log" >&2; exit 1; }
wheel=$(ls "$WORK"/dist/vedomix-*.whl)
"$PYTHON" -m pip install --no-deps --no-index --target "$WORK/site" "$wheel" > "$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log" >&2; exit 1; }
# The module in the wheel carries the library inside it: it needs no libvedomix.
if ldd "$WORK"/site/vedomix*.so | grep -q libvedomix; then
    echo "FAIL: the wheel's module needs libvedomix.so" >&2
    exit 1
fi
cd "$WORK" && PYTHONPATH=$WORK/site "$PYTHON" -B "$SOURCE_DIR/tests/lib/test_python.py"
