#!/bin/bash
# The installed tree and the Debian package: their files, and the desktop
# entry and AppStream file through their validators.
# Usage: test_install.sh BUILD_DIR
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

DEST=$WORK/root
DESTDIR=$DEST cmake --install "$BUILD" --prefix /usr > "$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log" >&2; fail "cmake --install failed"; exit 1; }
GUI=$(grep -q '^VEDOMIX_BUILD_GUI:BOOL=OFF' "$BUILD/CMakeCache.txt" && echo 0 || echo 1)
# The sanitizer build and unoptimised builds go without the hardening flags
# (fortification needs optimisation), so only other builds are checked for them.
HARDENED=1
if grep -qE '^VEDOMIX_SANITIZE:BOOL=ON|^CMAKE_BUILD_TYPE:STRING=Debug$|^VEDOMIX_HARDENING:BOOL=OFF' \
    "$BUILD/CMakeCache.txt"; then
    HARDENED=0
fi

expect_file() {  # PATH [executable]
    [ -f "$DEST/usr/$1" ] || { fail "missing $1"; return; }
    [ "${2:-}" != executable ] || [ -x "$DEST/usr/$1" ] || fail "$1 is not executable"
}
expect_file bin/vedomix-translit executable
expect_file share/vedomix/tables/gost-7.79-b.vtb
expect_file share/vedomix/tables/passport.vtb
# The informal reader's data, found by the installed filter beside itself.
expect_file share/vedomix/informal.dat
size=$(stat -c %s "$DEST/usr/share/vedomix/informal.dat" 2>/dev/null || echo 0)
[ "$size" -le 8388608 ] || fail "informal.dat is $size bytes (at most 8 MB)"
got=$(echo "Privet, kak dela?" | env -u VEDOMIX_INFORMAL_DATA "$DEST/usr/bin/vedomix-translit" \
    --reverse --from-utf8 --to-utf8)
[ "$got" = "Привет, как дела?" ] || fail "installed filter reads informal Latin as '$got'"
for table in gost-7.79-b passport; do
    cmp -s "$DEST/usr/share/vedomix/tables/$table.vtb" "$SOURCE_DIR/resources/tables/$table.vtb" ||
        fail "$table.vtb differs from the source"
done
if [ "$GUI" = 1 ]; then
    expect_file bin/vedomix executable
    expect_file share/applications/org.example.vedomix.desktop
    expect_file share/icons/hicolor/scalable/apps/vedomix.svg
    expect_file share/metainfo/org.example.vedomix.metainfo.xml

    desktop=$DEST/usr/share/applications/org.example.vedomix.desktop
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
    grep -qx 'Name=Vedomix Translator' "$desktop" || fail "desktop entry: Name"
    grep -qx 'Categories=Utility;TextEditor;' "$desktop" || fail "desktop entry: Categories"
    grep -qx 'MimeType=text/plain;' "$desktop" || fail "desktop entry: MimeType"
    grep -qx 'Icon=vedomix' "$desktop" || fail "desktop entry: Icon"
    exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/s/^Exec=//p' "$desktop")
    [ "$exec_line" = "vedomix %f" ] || fail "desktop entry: Exec=$exec_line does not take the file"
    # Every Exec (the program's and its actions') runs the installed program.
    while read -r exec_line; do
        [ -x "$DEST/usr/bin/${exec_line%% *}" ] || fail "desktop entry: Exec '$exec_line' is not installed"
    done < <(sed -n 's/^Exec=//p' "$desktop")
    for action in translate-clipboard translate-selection; do
        grep -qx "Exec=vedomix --$action" "$desktop" || fail "desktop entry: no action for --$action"
    done

    appstreamcli validate --no-net "$DEST/usr/share/metainfo/org.example.vedomix.metainfo.xml" ||
        fail "appstreamcli rejects the metainfo file"
    # The AppStream id is the desktop entry's name, and it lists screenshots.
    grep -q '<id>org.example.vedomix</id>' "$DEST/usr/share/metainfo/org.example.vedomix.metainfo.xml" ||
        fail "metainfo id is not the desktop entry's name"
    grep -q '<screenshot type="default">' "$DEST/usr/share/metainfo/org.example.vedomix.metainfo.xml" ||
        fail "metainfo lists no screenshots"
    grep -q '<launchable type="desktop-id">org.example.vedomix.desktop</launchable>' \
        "$DEST/usr/share/metainfo/org.example.vedomix.metainfo.xml" || fail "metainfo does not launch the desktop entry"
fi

# The manual pages render, and the filter's page documents every option of
# its --help.
for page in share/man/man1/vedomix-translit.1.gz $([ "$GUI" = 1 ] && echo share/man/man1/vedomix.1.gz); do
    expect_file "$page"
    rendered=$(MANWIDTH=80 man -l "$DEST/usr/$page" 2>"$WORK/man.err") || fail "man -l $page failed"
    [ -s "$WORK/man.err" ] && fail "man -l $page warns: $(cat "$WORK/man.err")"
    [[ "$rendered" == *"SYNOPSIS"* && "$rendered" == *"EXIT STATUS"* ]] || fail "$page lacks its sections"
done
translit_page=$(MANWIDTH=200 man -l "$DEST/usr/share/man/man1/vedomix-translit.1.gz" 2>/dev/null)
for option in $("$DEST/usr/bin/vedomix-translit" --help | grep -oE -- '--[a-z0-9-]+' | sort -u); do
    grep -qF -- "$option" <<< "$translit_page" || fail "man vedomix-translit lacks $option"
done
grep -q 'TABLE FILES' <<< "$translit_page" || fail "man vedomix-translit lacks the table-file format"

# The completion: sourced in a plain bash, it offers options, encodings,
# the installed tables by name, and files.
completion=$DEST/usr/share/bash-completion/completions/vedomix-translit
expect_file share/bash-completion/completions/vedomix-translit
mkdir -p "$WORK/complete" && touch "$WORK/complete/letter.txt"
complete_words() {  # WORD... : the completions of the last word
    (cd "$WORK/complete" && PATH=$DEST/usr/bin:$PATH XDG_DATA_HOME=$WORK/data \
        XDG_DATA_DIRS=$DEST/usr/share bash --norc --noprofile -c '
        . "$0" || exit 1
        COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
        _vedomix_translit 2>/dev/null
        printf "%s\n" "${COMPREPLY[@]}"' "$completion" vedomix-translit "$@")
}
[ "$(complete_words --to-)" = "--to-utf8" ] || fail "completion of --to-: $(complete_words --to-)"
[ "$(complete_words --from = cp)" = "$(printf 'cp1251\ncp866')" ] ||
    fail "completion of --from=cp: $(complete_words --from = cp)"
complete_words -t "" | grep -qx 'Default Assignment' || fail "completion: no built-in table"
complete_words -t g | grep -qx 'gost-7.79-b' || fail "completion: no gost-7.79-b: $(complete_words -t g)"
[ "$(complete_words lett)" = "letter.txt" ] || fail "completion of a file: $(complete_words lett)"

# The installed filter runs on the installed tables.
printf '\xd9\xf3\xea\xe0\n' > "$WORK/pike"   # "Щука" in code page 1251
for table in gost-7.79-b passport; do
    out=$("$DEST/usr/bin/vedomix-translit" --encoding=cp1251 \
        -t "$DEST/usr/share/vedomix/tables/$table.vtb" "$WORK/pike") ||
        fail "installed filter with $table.vtb: exit code $?"
    [[ "$out" =~ ^[A-Za-z\'\"]+$ ]] || fail "installed filter with $table.vtb gives '$out'"
    # The same table by its name, from the installed tree's own table folder.
    by_name=$(XDG_DATA_HOME=$WORK/data XDG_DATA_DIRS=$WORK/none \
        "$DEST/usr/bin/vedomix-translit" --encoding=cp1251 -t "$table" "$WORK/pike") ||
        fail "-t $table: exit code $?"
    [ "$by_name" = "$out" ] || fail "-t $table gives '$by_name', the file gives '$out'"
done

# The Debian package, made from the same build.
if command -v dpkg-deb > /dev/null && command -v dpkg-shlibdeps > /dev/null; then
    (cd "$WORK" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg") \
        > "$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log" >&2; fail "cpack -G DEB failed"; }
    deb=$(ls "$WORK"/pkg/vedomix_*.deb 2>/dev/null | head -1)
    if [ -z "$deb" ]; then
        fail "cpack made no vedomix_*.deb"
    else
        info=$(dpkg-deb -f "$deb")
        grep -qx 'Package: vedomix' <<< "$info" || fail "package name"
        grep -qx 'Version: 1.44' <<< "$info" || fail "package version: $(grep Version <<< "$info")"
        grep -qx 'Section: editors' <<< "$info" || fail "package section"
        grep -qx 'Maintainer: Vedomix Translator developers <dev@vedomix.example.org>' <<< "$info" ||
            fail "package maintainer"
        depends=$(sed -n 's/^Depends: //p' <<< "$info")
        grep -q 'libc6' <<< "$depends" || fail "computed dependencies missing: '$depends'"
        if [ "$GUI" = 1 ]; then
            for lib in libqt6widgets6 libqt6svg6 qt6-translations-l10n libcups2; do
                grep -q "$lib" <<< "$depends" || fail "package does not depend on $lib: '$depends'"
            done
        fi
        contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
        for path in ./usr/bin/vedomix-translit ./usr/share/vedomix/tables/passport.vtb \
            ./usr/share/vedomix/tables/gost-7.79-b.vtb ./usr/share/vedomix/informal.dat; do
            grep -qx "$path" <<< "$contents" || fail "package lacks $path"
        done
        for path in ./usr/share/doc/vedomix/copyright ./usr/share/doc/vedomix/changelog.gz \
            ./usr/share/man/man1/vedomix-translit.1.gz \
            ./usr/share/bash-completion/completions/vedomix-translit; do
            grep -qx "$path" <<< "$contents" || fail "package lacks $path"
        done
        # Built with the distribution's hardening: full RELRO with immediate
        # binding, and fortified calls.
        mkdir -p "$WORK/unpacked" && dpkg-deb -x "$deb" "$WORK/unpacked"
        for program in $([ "$HARDENED" = 1 ] && echo vedomix-translit) \
            $([ "$HARDENED" = 1 ] && [ "$GUI" = 1 ] && echo vedomix); do
            binary=$WORK/unpacked/usr/bin/$program
            readelf -d "$binary" | grep -qE 'BIND_NOW|FLAGS.*NOW' || fail "$program is not linked with -z now"
            readelf -lW "$binary" | grep -q GNU_RELRO || fail "$program has no RELRO"
            readelf --dyn-syms -W "$binary" | grep -qE '__[a-z_]+_chk' ||
                fail "$program calls no fortified functions"
        done
        head -1 "$WORK/unpacked/usr/share/doc/vedomix/copyright" |
            grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
            fail "copyright is not in the machine-readable format"
        if command -v lintian > /dev/null; then
            lintian --no-tag-display-limit "$deb" > "$WORK/lintian.txt" 2>&1
            grep -E '^E: ' "$WORK/lintian.txt" && fail "lintian reports errors"
        fi
        if [ "$GUI" = 1 ]; then
            for path in ./usr/bin/vedomix ./usr/share/applications/org.example.vedomix.desktop \
                ./usr/share/icons/hicolor/scalable/apps/vedomix.svg \
                ./usr/share/metainfo/org.example.vedomix.metainfo.xml; do
                grep -qx "$path" <<< "$contents" || fail "package lacks $path"
            done
        fi
    fi
else
    echo "dpkg-deb or dpkg-shlibdeps missing: package not checked"
fi

if [ $failures -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install checks passed"
