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
LIBDIR=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$BUILD/CMakeCache.txt")
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
# The programs run core from libvedomix: the installed ones find the
# installed library as on a system with the package, and carry no search
# path of their own; the build tree's find the build tree's, and look in no
# folder but that (an empty entry would be the current folder).
LIBRARY=0
if [ -e "$DEST/usr/$LIBDIR/libvedomix.so.1" ]; then
    LIBRARY=1
    export LD_LIBRARY_PATH=$DEST/usr/$LIBDIR
    for program in cli/vedomix-translit $([ "$GUI" = 1 ] && echo ui/vedomix); do
        installed=$DEST/usr/bin/${program#*/}
        readelf -d "$installed" | grep -q 'NEEDED.*\[libvedomix\.so\.1\]' ||
            fail "${program#*/} does not run on libvedomix.so.1"
        readelf -d "$installed" | grep -qE '\((RPATH|RUNPATH)\)' &&
            fail "the installed ${program#*/} has a library search path: $(readelf -d "$installed" | grep PATH)"
        readelf -V "$installed" | grep -q "Name: VEDOMIX_PRIVATE_$VERSION " ||
            fail "${program#*/} does not need the private node of release $VERSION"
        runpath=$(readelf -d "$BUILD/$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
        [ "$runpath" = "$BUILD/lib" ] || fail "the build tree's ${program#*/} searches '$runpath'"
    done
fi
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
    expect_file share/applications/vedomix.desktop
    expect_file share/icons/hicolor/scalable/apps/vedomix.svg
    expect_file share/metainfo/vedomix.metainfo.xml
    # PNG sizes for hosts without SVG, each the size its folder names.
    for size in 16 22 24 32 48 64 128 256; do
        png=share/icons/hicolor/${size}x$size/apps/vedomix.png
        expect_file "$png"
        [ "$(identify -format '%w %h %m' "$DEST/usr/$png" 2>/dev/null)" = "$size $size PNG" ] ||
            fail "$png is not a $size-pixel PNG: $(identify "$DEST/usr/$png" 2>&1)"
    done

    desktop=$DEST/usr/share/applications/vedomix.desktop
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
    grep -qx 'Name=Vedomix Translator' "$desktop" || fail "desktop entry: Name"
    grep -qx 'Categories=Utility;TextEditor;' "$desktop" || fail "desktop entry: Categories"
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

    # Validation gives one warning only: the id is no reverse domain name,
    # since the project has no domain of its own (see the README).
    metainfo=$DEST/usr/share/metainfo/vedomix.metainfo.xml
    appstreamcli validate --no-net --pedantic --no-color "$metainfo" > "$WORK/appstream.txt" 2>&1
    messages=$(grep -E '^[EWIP]: ' "$WORK/appstream.txt")
    [ "$messages" = "W: vedomix:3: cid-desktopapp-is-not-rdns vedomix" ] ||
        fail "appstreamcli: $(cat "$WORK/appstream.txt")"
    grep -q '<id>vedomix</id>' "$metainfo" || fail "metainfo id is not the desktop entry's name"
    grep -q '<launchable type="desktop-id">vedomix.desktop</launchable>' "$metainfo" ||
        fail "metainfo does not launch the desktop entry"
fi

# No address that leads nowhere, in anything installed or in the package:
# a home page only when the build names one.
if grep -rlaE 'example\.(org|com|net)|org\.example' "$DEST" > "$WORK/placeholders.txt"; then
    fail "placeholder addresses in: $(cat "$WORK/placeholders.txt")"
fi
HOMEPAGE=$(sed -n 's/^VEDOMIX_HOMEPAGE:STRING=//p' "$BUILD/CMakeCache.txt")
if [ -z "$HOMEPAGE" ] && [ "$GUI" = 1 ]; then
    grep -q '<url' "$metainfo" && fail "metainfo names an address without a home page"
    grep -qi 'home page' <<< "$(env -u DISPLAY "$DEST/usr/bin/vedomix" --help)" && fail "--help names a home page"
fi
# Both programs print the same copyright and licence after their version.
for program in vedomix-translit $([ "$GUI" = 1 ] && echo vedomix); do
    notice=$(env -u DISPLAY -u WAYLAND_DISPLAY "$DEST/usr/bin/$program" --version | tail -n +2)
    [[ "$notice" == "Copyright (C) "*" Vedomix Translator developers."$'\n'"License: "* ]] ||
        fail "$program --version: no copyright and licence: $notice"
    [ -n "${first_notice+set}" ] || first_notice=$notice
    [ "$notice" = "$first_notice" ] || fail "$program --version differs from vedomix-translit's"
done

# Installing the package must not take text files from the desktop's
# editor: on an Xfce-like system (Mousepad's entry in the same folder, no
# default of the desktop's own) GIO and xdg-mime keep Mousepad for
# text/plain, and a user's choice of the program ("Open with") holds.
if [ "$GUI" = 1 ] && command -v gio > /dev/null && command -v xdg-mime > /dev/null &&
    command -v update-desktop-database > /dev/null; then
    xfce=$WORK/xfce
    mkdir -p "$xfce/bin" "$xfce/config" "$xfce/home" "$xfce/share/applications"
    for program in mousepad vedomix; do
        printf '#!/bin/sh\n' > "$xfce/bin/$program" && chmod +x "$xfce/bin/$program"
    done
    printf '%s\n' '[Desktop Entry]' 'Type=Application' 'Name=Mousepad' 'Exec=mousepad %U' \
        'MimeType=text/plain;' 'Categories=Utility;TextEditor;' \
        > "$xfce/share/applications/org.xfce.mousepad.desktop"
    cp "$desktop" "$xfce/share/applications/"
    update-desktop-database "$xfce/share/applications"
    in_xfce() {
        env PATH="$xfce/bin:$PATH" XDG_CURRENT_DESKTOP=XFCE XDG_CONFIG_HOME="$xfce/config" \
            XDG_CONFIG_DIRS="$xfce/none" XDG_DATA_HOME="$xfce/home" XDG_DATA_DIRS="$xfce/share" "$@"
    }
    gio_default=$(in_xfce gio mime text/plain | sed -n 's/^Default application for .*: //p')
    [ "$gio_default" = org.xfce.mousepad.desktop ] ||
        fail "GIO's default for text/plain: '$gio_default': $(in_xfce gio mime text/plain)"
    xdg_default=$(in_xfce xdg-mime query default text/plain)
    [ "$xdg_default" = org.xfce.mousepad.desktop ] || fail "xdg-mime's default for text/plain: '$xdg_default'"
    # "Open with": the dialogs list every application that takes a file; the
    # user's choice of this one is written and then used by GIO and xdg-mime.
    in_xfce gio mime text/plain vedomix.desktop > /dev/null || fail "gio cannot choose vedomix.desktop"
    [ "$(in_xfce xdg-mime query default text/plain)" = vedomix.desktop ] ||
        fail "the user's choice is not honoured: $(in_xfce xdg-mime query default text/plain)"
    in_xfce gio mime text/plain | grep -q '^Default application for .*: vedomix.desktop$' ||
        fail "GIO does not use the chosen program: $(in_xfce gio mime text/plain)"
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

# Every completion (bash, zsh, fish) offers exactly the long options that
# the program's --help lists.
for program in vedomix-translit $([ "$GUI" = 1 ] && echo vedomix); do
    real=$(env -u DISPLAY -u WAYLAND_DISPLAY "$DEST/usr/bin/$program" --help |
        grep -oE -- '(^|[ ,])--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+' | sort -u)
    for file in bash-completion/completions/$program zsh/vendor-completions/_$program \
        fish/vendor_completions.d/$program.fish; do
        expect_file "share/$file"
        [ -f "$DEST/usr/share/$file" ] || continue
        if [[ $file == fish/* ]]; then
            offered=$(grep '^complete ' "$DEST/usr/share/$file" | grep -oE -- ' -l [a-z0-9-]+' |
                sed 's/ -l /--/' | sort -u)
        else
            offered=$(grep -v '^ *#' "$DEST/usr/share/$file" |
                grep -oE -- '(^|[^a-z-])--[a-z0-9-]*[a-z0-9]' | grep -oE -- '--[a-z0-9-]+' | sort -u)
        fi
        [ "$offered" = "$real" ] ||
            fail "$file offers other options than --help lists: $(diff <(echo "$real") <(echo "$offered") | grep '^[<>]' | tr '\n' ' ')"
    done
    if command -v zsh > /dev/null; then
        zsh -n "$DEST/usr/share/zsh/vendor-completions/_$program" || fail "_$program: zsh syntax"
    fi
    if command -v fish > /dev/null; then
        fish --no-execute "$DEST/usr/share/fish/vendor_completions.d/$program.fish" ||
            fail "$program.fish: fish syntax"
    fi
done
# fish, run: an option's completion, and the filter's table names (from the
# installed filter's --list).
if command -v fish > /dev/null; then
    fish_complete() {  # FILE LINE
        PATH=$DEST/usr/bin:$PATH XDG_DATA_HOME=$WORK/data XDG_DATA_DIRS=$DEST/usr/share \
            fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$1" "$2" | cut -f1
    }
    fish_complete "$DEST/usr/share/fish/vendor_completions.d/vedomix-translit.fish" \
        'vedomix-translit --table ' | grep -qx 'Default Assignment' || fail "fish: no table names"
    [ "$(fish_complete "$DEST/usr/share/fish/vendor_completions.d/vedomix-translit.fish" \
        'vedomix-translit --from-')" = "--from-utf8" ] || fail "fish: --from- does not complete"
fi
if [ "$GUI" = 1 ]; then
    got=$(cd "$WORK/complete" && bash --norc --noprofile -c '
        . "$0" || exit 1
        COMP_WORDS=(vedomix "$1"); COMP_CWORD=1; COMPREPLY=()
        _vedomix; printf "%s\n" "${COMPREPLY[@]}"' \
        "$DEST/usr/share/bash-completion/completions/vedomix" --translate-s)
    [ "$got" = "--translate-selection" ] || fail "vedomix completion of --translate-s: $got"
    got=$(cd "$WORK/complete" && bash --norc --noprofile -c '
        . "$0" || exit 1
        COMP_WORDS=(vedomix "$1"); COMP_CWORD=1; COMPREPLY=()
        _vedomix; printf "%s\n" "${COMPREPLY[@]}"' \
        "$DEST/usr/share/bash-completion/completions/vedomix" lett)
    [ "$got" = "letter.txt" ] || fail "vedomix completion of a file: $got"
fi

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
        # The maintainer is whoever built the package.
        maintainer=$(sed -n 's/^VEDOMIX_MAINTAINER:STRING=//p' "$BUILD/CMakeCache.txt")
        grep -qxF "Maintainer: $maintainer" <<< "$info" || fail "package maintainer: $(grep Maintainer <<< "$info")"
        grep -q '^Homepage:' <<< "$info" && [ -z "$HOMEPAGE" ] && fail "package names a home page"
        depends=$(sed -n 's/^Depends: //p' <<< "$info")
        grep -q 'libc6' <<< "$depends" || fail "computed dependencies missing: '$depends'"
        if [ "$LIBRARY" = 1 ]; then
            tr ',' '\n' <<< "$depends" | grep -qx " *libvedomix1 (= $VERSION)" ||
                fail "package does not depend on exactly libvedomix1 $VERSION: '$depends'"
        fi
        if [ "$GUI" = 1 ]; then
            for lib in libqt6widgets6 libqt6svg6 qt6-translations-l10n libcups2; do
                grep -q "$lib" <<< "$depends" || fail "package does not depend on $lib: '$depends'"
            done
            grep -qx 'Recommends: wl-clipboard' <<< "$info" || fail "package does not recommend wl-clipboard"
        fi
        contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
        for path in ./usr/bin/vedomix-translit ./usr/share/vedomix/tables/passport.vtb \
            ./usr/share/vedomix/tables/gost-7.79-b.vtb ./usr/share/vedomix/informal.dat; do
            grep -qx "$path" <<< "$contents" || fail "package lacks $path"
        done
        for path in ./usr/share/doc/vedomix/copyright ./usr/share/doc/vedomix/changelog.gz \
            ./usr/share/man/man1/vedomix-translit.1.gz \
            ./usr/share/bash-completion/completions/vedomix-translit \
            ./usr/share/zsh/vendor-completions/_vedomix-translit \
            ./usr/share/fish/vendor_completions.d/vedomix-translit.fish; do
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
            # lintian leaves its caches in the temporary folder: this run's own.
            TMPDIR=$WORK lintian --no-tag-display-limit "$deb" > "$WORK/lintian.txt" 2>&1
            # The maintainer is the builder: where the build ran as root on a
            # host without a domain, lintian says so of the build machine,
            # not of the package.
            grep -E '^E: ' "$WORK/lintian.txt" |
                grep -vE ' (root-in-contact|bogus-mail-host|bogus-mail-host-in-debian-changelog) ' &&
                fail "lintian reports errors"
        fi
        if [ "$GUI" = 1 ]; then
            for path in ./usr/bin/vedomix ./usr/share/applications/vedomix.desktop \
                ./usr/share/icons/hicolor/scalable/apps/vedomix.svg \
                ./usr/share/icons/hicolor/256x256/apps/vedomix.png \
                ./usr/share/metainfo/vedomix.metainfo.xml \
                ./usr/share/bash-completion/completions/vedomix \
                ./usr/share/zsh/vendor-completions/_vedomix \
                ./usr/share/fish/vendor_completions.d/vedomix.fish; do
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
