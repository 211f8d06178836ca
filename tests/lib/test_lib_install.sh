#!/bin/bash
# The installed library as its users meet it: a C program built through
# pkg-config (the manual page's example) and through CMake's package, the
# Python and Node modules from the installed tree, the exported symbols, the
# manual page, and the Debian packages through lintian.
# Usage: test_lib_install.sh BUILD_DIR
set -u
BUILD=$(realpath "${1:?build directory}")
SOURCE_DIR=${VEDOMIX_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
cache() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }
# A program or interpreter built without the sanitizer cannot load the
# sanitizer build's library: that build checks the files alone.
SANITIZED=0
[ "$(cache VEDOMIX_SANITIZE)" = ON ] && SANITIZED=1

DEST=$WORK/root
DESTDIR=$DEST cmake --install "$BUILD" --prefix /usr > "$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }
LIBDIR=$(cache CMAKE_INSTALL_LIBDIR)
LIB=$DEST/usr/$LIBDIR
for path in include/vedomix/vedomix.h "$LIBDIR/libvedomix.so.1" "$LIBDIR/libvedomix.so" \
    "$LIBDIR/pkgconfig/vedomix.pc" "$LIBDIR/cmake/vedomix/vedomixConfig.cmake" \
    share/man/man3/libvedomix.3.gz share/doc/libvedomix1/copyright; do
    [ -e "$DEST/usr/$path" ] || fail "missing $path"
done

# The SONAME, and only the header's calls exported, each under VEDOMIX_1,
# besides core's C++ names (namespace vedomix) under the private node of this
# release, which the release's own programs use; nothing else.
readelf -d "$LIB/libvedomix.so.1" | grep -q 'Library soname: \[libvedomix.so.1\]' || fail "SONAME"
VERSION=$(cache CMAKE_PROJECT_VERSION)
PRIVATE=VEDOMIX_PRIVATE_$VERSION
exported=$(nm -D --defined-only "$LIB/libvedomix.so.1" | awk '{print $3}')
stray=$(grep -v -E "^(vedomix_[a-z_0-9]+@@VEDOMIX_1|VEDOMIX_1|${PRIVATE//./\\.}|_Z[A-Za-z0-9_]+@@${PRIVATE//./\\.})\$" <<< "$exported")
[ -z "$stray" ] || fail "exported besides the API: $(head -5 <<< "$stray")"
outside=$(grep -E "^_Z.*@@$PRIVATE\$" <<< "$exported" | sed 's/@@.*//' | c++filt |
    grep -vE '^((vtable|typeinfo|typeinfo name|VTT) for |(non-)?virtual thunk to )?vedomix::')
[ -z "$outside" ] || fail "private names outside namespace vedomix: $(head -5 <<< "$outside")"
grep -qE "^_Z.*@@$PRIVATE\$" <<< "$exported" || fail "no C++ names under $PRIVATE"
nodes=$(readelf -V "$LIB/libvedomix.so.1" | sed -n '/\.gnu\.version_d/,/\.gnu\.version_r/p' |
    grep -oE 'Name: [^ ]+' | sed 's/Name: //' | LC_ALL=C sort | tr '\n' ' ')
[ "$nodes" = "VEDOMIX_1 $PRIVATE libvedomix.so.1 " ] || fail "version nodes: $nodes"
declared=$(grep -oE 'VEDOMIX_API [^(]*\b(vedomix_[a-z_0-9]+)\(' "$DEST/usr/include/vedomix/vedomix.h" |
    grep -oE 'vedomix_[a-z_0-9]+\($' | tr -d '(' | sort)
[ "$declared" = "$(grep -oE '^vedomix_[a-z_0-9]+' <<< "$exported" | sort)" ] ||
    fail "the header's calls and the exported symbols differ"

# The manual page renders cleanly and names every call.
page=$(MANWIDTH=100 man -l "$DEST/usr/share/man/man3/libvedomix.3.gz" 2> "$WORK/man.err")
[ -s "$WORK/man.err" ] && fail "man libvedomix warns: $(cat "$WORK/man.err")"
for call in $declared; do
    grep -q "$call" <<< "$page" || fail "man libvedomix lacks $call"
done

if [ "$SANITIZED" = 1 ]; then
    [ $failures -eq 0 ] || exit 1
    echo "sanitizer build: the installed files checked, not loaded"
    exit 0
fi

# The manual page's example, built through pkg-config.
sed -n '/^\.EX/,/^\.EE/p' "$SOURCE_DIR/docs/man/libvedomix.3" | sed '1d;$d' |
    sed -e 's/\\-/-/g' -e 's/\\e/\\/g' > "$WORK/example.c"
flags=$(PKG_CONFIG_PATH=$LIB/pkgconfig pkg-config --cflags --libs vedomix) || fail "pkg-config"
cc -std=c11 -Wall -Werror -o "$WORK/example" "$WORK/example.c" $flags || fail "the example does not build"
out=$(LD_LIBRARY_PATH=$LIB "$WORK/example") || fail "the example fails"
[ "$out" = "Shchuka i ezh" ] || fail "the example prints '$out'"
[ "$(PKG_CONFIG_PATH=$LIB/pkgconfig pkg-config --modversion vedomix)" = "$(cache CMAKE_PROJECT_VERSION)" ] ||
    fail "pkg-config version"

# A library of another release (here only its private node renamed) still
# serves the C API's programs, and the release's own programs refuse it at
# start-up rather than run on another core.
other=$WORK/other-release
mkdir -p "$other"
other_node=VEDOMIX_PRIVATE_$(tr 0123456789 9876543210 <<< "$VERSION")
LC_ALL=C sed "s/${PRIVATE//./\\.}/$other_node/g" "$LIB/libvedomix.so.1" > "$other/libvedomix.so.1"
out=$(LD_LIBRARY_PATH=$other "$WORK/example") || fail "the example fails on another release's library"
[ "$out" = "Shchuka i ezh" ] || fail "the example on another release's library prints '$out'"
if [ -x "$DEST/usr/bin/vedomix-translit" ]; then
    got=$(echo Щука | LD_LIBRARY_PATH=$LIB "$DEST/usr/bin/vedomix-translit" 2>&1)
    [ "$got" = Schuka ] || fail "the installed filter on its own library: '$got'"
    got=$(echo Щука | LD_LIBRARY_PATH=$other "$DEST/usr/bin/vedomix-translit" 2>&1) &&
        fail "the filter runs on another release's library: '$got'"
    [[ "$got" == *"$PRIVATE"*"not found"* ]] || fail "the filter on another release's library: '$got'"
fi

# CMake's package, from a project of its own.
mkdir -p "$WORK/user"
cp "$WORK/example.c" "$WORK/user/"
cat > "$WORK/user/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(user C)
find_package(vedomix 1 REQUIRED)
add_executable(user example.c)
target_link_libraries(user PRIVATE vedomix::vedomix)
EOF
if cmake -S "$WORK/user" -B "$WORK/user/build" -DCMAKE_PREFIX_PATH="$DEST/usr" > "$WORK/user.log" 2>&1 &&
    cmake --build "$WORK/user/build" >> "$WORK/user.log" 2>&1; then
    out=$(LD_LIBRARY_PATH=$LIB "$WORK/user/build/user")
    [ "$out" = "Shchuka i ezh" ] || fail "the CMake-built example prints '$out'"
else
    cat "$WORK/user.log" >&2
    fail "find_package(vedomix) project does not build"
fi

# The modules where they install.
python=$(cache Python_EXECUTABLE)
pydir=$DEST/usr/$(cache VEDOMIX_PYTHON_INSTALL_DIR)
if [ -n "$python" ] && [ -d "$pydir" ]; then
    out=$(cd "$WORK" && LD_LIBRARY_PATH=$LIB PYTHONPATH=$pydir "$python" -B -c \
        'import vedomix; print(vedomix.slug("Щука и ёж!"), vedomix.__file__)')
    [[ "$out" == "shchuka-i-ezh $pydir/"* ]] || fail "the installed Python module: '$out'"
fi
nodedir=$DEST/usr/$(cache VEDOMIX_NODE_INSTALL_DIR)
if [ -d "$nodedir" ]; then
    out=$(LD_LIBRARY_PATH=$LIB node -e 'console.log(require(process.argv[1]).slug("Щука и ёж!"))' "$nodedir")
    [ "$out" = "shchuka-i-ezh" ] || fail "the installed Node module: '$out'"
fi

# The packages of the library and its bindings pass lintian without errors.
if command -v dpkg-deb > /dev/null && command -v lintian > /dev/null; then
    (cd "$WORK" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg") \
        > "$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log" >&2; fail "cpack -G DEB failed"; }
    debs=()
    for name in libvedomix1 libvedomix-dev python3-vedomix node-vedomix; do
        deb=$(ls "$WORK"/pkg/${name}_*.deb 2> /dev/null)
        if [ -n "$deb" ]; then
            debs+=("$deb")
        elif [ "$name" = libvedomix1 ] || [ "$name" = libvedomix-dev ]; then
            fail "cpack made no $name package"
        fi
    done
    contents=$(dpkg-deb -c "$WORK"/pkg/libvedomix1_*.deb | awk '{print $6}')
    grep -q "libvedomix.so.1$" <<< "$contents" || fail "libvedomix1 lacks the library"
    dpkg-deb -c "$WORK"/pkg/vedomix_*.deb | grep -q libvedomix && fail "the program's package holds the library"
    dpkg-deb -f "$WORK"/pkg/vedomix_*.deb Depends | tr ',' '\n' | grep -qx " *libvedomix1 (= $VERSION)" ||
        fail "the program's package does not depend on exactly this libvedomix1: $(dpkg-deb -f "$WORK"/pkg/vedomix_*.deb Depends)"
    # lintian leaves its caches in the temporary folder: this run's own.
    TMPDIR=$WORK lintian --no-tag-display-limit "${debs[@]}" > "$WORK/lintian.txt" 2>&1
    # Where the maintainer is taken from the build machine (root on a host
    # without a domain), lintian says so of the machine, not of the packages.
    grep -E '^E: ' "$WORK/lintian.txt" |
        grep -vE ' (root-in-contact|bogus-mail-host|bogus-mail-host-in-debian-changelog) ' &&
        fail "lintian reports errors"
fi

if [ $failures -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "library install checks passed"
