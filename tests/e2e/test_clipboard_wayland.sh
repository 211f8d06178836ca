# The clipboard in a Wayland session: without wl-paste and wl-copy the command
# says what is missing; with them, under a headless sway (which offers the
# data-control protocol that wl-clipboard uses), the command alone and with
# the program running on Qt's Wayland platform, and that program's icon in
# waybar's tray (a real StatusNotifierItem host on a session bus of the
# test's own): the middle click, both clipboard items of the menu, a list of
# files that is no text, and the menu greyed while a box from the icon is up.
# The host's clicks go as waybar sends them, over D-Bus (sni_host): a
# headless sway has no pointer. sway refuses to run as root, so as root this
# part runs as the user nobody.
set -u
. "$(dirname "$0")/lib.sh"
APP=$(realpath "$1")

fail() {
    echo "FAIL: $*" >&2
    for log in "${WL_TMP:-/nonexistent}"/*.log; do
        [[ -s "$log" ]] && { echo "--- $log:" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

# --- Inside the session (run by the part below) ---------------------------------
if [[ "${2:-}" == --inside ]]; then
    WL_TMP=$3
    export XDG_RUNTIME_DIR="$WL_TMP/run" XDG_CONFIG_HOME="$WL_TMP/config" HOME="$WL_TMP"
    unset DISPLAY
    PIDS=()
    # wl-copy keeps what it offers in a folder of its own under /tmp, whatever
    # TMPDIR says: the folders this session made go with it. Those of a
    # session running beside this one (another build's tests) look the same,
    # so while a wl-copy of another session lives they are left alone.
    shopt -s nullglob
    BUFFERS_BEFORE=" $(echo /tmp/wl-copy-buffer-*) "
    other_session_copying() {
        local comm pid
        for comm in /proc/[0-9]*/comm; do
            [[ "$(cat "$comm" 2>/dev/null)" == wl-copy ]] || continue
            pid=${comm%/comm}
            tr '\0' '\n' < "$pid/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" ||
                return 0
        done
        return 1
    }
    cleanup() {
        for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
        wait
        other_session_copying && return
        for buffer in /tmp/wl-copy-buffer-*; do
            if [[ -O "$buffer" && "$BUFFERS_BEFORE" != *" $buffer "* ]]; then
                rm -rf "$buffer"
            fi
        done
    }
    trap cleanup EXIT
    : >"$WL_TMP/sway.config"
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$WL_TMP/sway.config" >"$WL_TMP/sway.log" 2>&1 &
    PIDS+=("$!")
    for _ in $(seq 1 200); do
        socket=$(ls "$XDG_RUNTIME_DIR" 2>/dev/null | grep -x 'wayland-[0-9]*' | head -n 1)
        [[ -n "$socket" ]] && break
        sleep 0.05
    done
    [[ -n "$socket" ]] || fail "sway did not start"
    export WAYLAND_DISPLAY=$socket
    for _ in $(seq 1 100); do
        printf 'ready' | wl-copy 2>/dev/null && [[ "$(wl-paste -n 2>/dev/null)" == ready ]] && break
        sleep 0.05
    done
    [[ "$(wl-paste -n 2>/dev/null)" == ready ]] || fail "wl-copy and wl-paste do not work under sway"

    sway_names() {
        SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n 1) \
            swaymsg -t get_tree 2>/dev/null | grep -o '"name": "[^"]*"'
    }
    # Waits (up to 10 s) until a window whose name starts so is on screen
    # ($2 = 0: until none is).
    wait_sway_window() {
        local i
        for i in $(seq 1 200); do
            if sway_names | grep -qF "\"name\": \"$1"; then
                [[ ${2:-1} == 1 ]] && return 0
            else
                [[ ${2:-1} == 0 ]] && return 0
            fi
            sleep 0.05
        done
        fail "window '$1' $([[ ${2:-1} == 1 ]] && echo "did not appear" || echo "did not go")"
    }
    wait_clip() {
        local i
        for i in $(seq 1 200); do
            [[ "$(clip)" == "$1" ]] && return 0
            sleep 0.05
        done
        fail "$2: the clipboard holds '$(clip)', expected '$1'"
    }
    # Keys for the focused window: a virtual keyboard that waits a little
    # first, so that the window has bound the new keyboard before they come
    # (the callers try again when they are lost all the same).
    keys() { wtype -s 700 "$@" -s 300; }

    start_tray_host() {
        start_session_bus "$WL_TMP"
        PIDS+=("$BUS_PID")
        printf '{"position": "top", "height": 24, "modules-right": ["tray"]}' >"$WL_TMP/waybar.json"
        : >"$WL_TMP/waybar.css"
        waybar -c "$WL_TMP/waybar.json" -s "$WL_TMP/waybar.css" >"$WL_TMP/waybar.log" 2>&1 &
        PIDS+=("$!")
        for _ in $(seq 1 200); do
            "$SNI" items >/dev/null 2>&1 && return 0
            sleep 0.05
        done
        fail "waybar's tray offers no StatusNotifierWatcher"
    }

    # The exported menu as waybar reads it: ENABLED LABEL of each item.
    tray_menu() { "$SNI" menu "$ITEM" | awk -F '\t' '$2 == "standard" { print $3 " " $4 }'; }
    tray_click() {
        local id
        id=$("$SNI" menu "$ITEM" | awk -F '\t' -v label="$1" '$4 == label { print $1 }')
        [[ -n "$id" ]] || fail "no item '$1' in the exported menu"
        "$SNI" click "$ITEM" "$id" || fail "the host could not choose '$1'"
    }

    tray_checks() {
        # Background mode from the File menu ("&Файл", then up to "Фоновый
        # режим"): the window leaves the screen, its icon joins the tray.
        ITEM=""
        for _ in 1 2 3; do
            keys -M alt ф -m alt -s 300 -k Up -k Up -k Return
            for _ in $(seq 1 60); do
                ITEM=$("$SNI" items 2>/dev/null | head -n 1)
                [[ -n "$ITEM" ]] && break 2
                sleep 0.05
            done
        done
        [[ -n "$ITEM" ]] || fail "background mode: no icon in waybar's tray"
        ITEM=${ITEM%%/*}  # the item's bus name, without its object path
        wait_sway_window "Vedomix Translator - " 0

        # The middle click translates the clipboard in place.
        printf 'Щука' | wl-copy
        "$SNI" call "$ITEM" SecondaryActivate || fail "the item refused the middle click"
        wait_clip "SchyKa" "middle click"

        # With text on the clipboard both clipboard items are enabled.
        printf 'Жук' | wl-copy
        [[ "$(tray_menu | grep -c '^1 Перевести буфер')" == 2 ]] ||
            fail "the clipboard items are greyed with text on the clipboard: $(tray_menu)"
        tray_click "Перевести буфер в самого себя"
        wait_clip ">|<yK" "Перевести буфер в самого себя"

        # Files copied in a file manager are no text: the items are greyed,
        # the middle click warns, meanwhile the whole menu is greyed, and the
        # files stay. (GNOME's own type for them: wl-copy would offer any
        # text/* type, text/uri-list too, as plain text as well.)
        local files='copy
file:///tmp/%D0%96%D1%83%D0%BA.txt'
        printf '%s' "$files" | wl-copy --type x-special/gnome-copied-files
        [[ "$(tray_menu | grep -c '^0 Перевести буфер')" == 2 ]] ||
            fail "the clipboard items are enabled for a list of files: $(tray_menu)"
        "$SNI" call "$ITEM" SecondaryActivate || fail "the item refused the middle click"
        wait_sway_window 'Vedomix Translator"'
        [[ -z "$(tray_menu | grep -v '^0 ')" ]] || fail "items enabled while the box is up: $(tray_menu)"
        for _ in 1 2 3; do
            keys -k Return
            sway_names | grep -qF '"name": "Vedomix Translator"' || break
        done
        wait_sway_window 'Vedomix Translator"' 0
        [[ "$(wl-paste --no-newline --type x-special/gnome-copied-files 2>/dev/null)" == "$files" ]] ||
            fail "the list of files left the clipboard: '$(wl-paste -n 2>&1)'"
        [[ -z "$(tray_menu | grep -v '^1 ' | grep -v -E 'Перевести буфер|Обратный перевод буфера')" ]] ||
            fail "items greyed after the box: $(tray_menu)"

        # Into the editor: the window comes back with the translation, and
        # the clipboard keeps its text.
        printf 'Жук и ёж' | wl-copy
        tray_click "Перевести буфер в окно редактора"
        wait_sway_window "Vedomix Translator - "
        [[ "$(clip)" == "Жук и ёж" ]] || fail "into the editor: the clipboard changed to '$(clip)'"
        for _ in 1 2 3; do
            keys -M ctrl a -m ctrl -M ctrl c -m ctrl
            [[ "$(clip)" == ">|<yK u e>|<" ]] && break
        done
        wait_clip ">|<yK u e>|<" "the editor's text, copied"
        "$SNI" items | grep -q . && fail "the icon stayed with the window back"
        return 0
    }

    mkdir -p "$XDG_CONFIG_HOME/vedomix"
    printf '\001Pycckue bykBbI' >"$XDG_CONFIG_HOME/vedomix/vedomix.cfg"
    clip() { wl-paste -n 2>/dev/null; }

    # Alone: wl-copy keeps the result on offer, so the command ends at once.
    printf 'Жук и 😀' | wl-copy
    timeout 20 "$APP" --translate-clipboard || fail "alone: exit status $?"
    [[ "$(clip)" == ">|<yK u 😀" ]] || fail "alone: the clipboard holds '$(clip)'"

    printf 'Щука' | wl-copy --primary
    timeout 20 "$APP" --translate-selection || fail "selection: exit status $?"
    [[ "$(clip)" == "SchyKa" ]] || fail "selection: the clipboard holds '$(clip)'"

    wl-copy --clear
    err=$(timeout 20 "$APP" --translate-clipboard 2>&1)
    status=$?
    [[ $status -eq 1 && "$err" == "vedomix: the clipboard holds no text" ]] ||
        fail "empty clipboard: $status, '$err'"

    # The program running on Qt's Wayland platform answers with its own table,
    # through wl-clipboard as its window has no keyboard focus.
    TRAY=0
    if [[ -x "$SNI" ]] && command -v waybar >/dev/null && command -v wtype >/dev/null &&
        command -v dbus-daemon >/dev/null; then
        TRAY=1
        start_tray_host
    fi
    QT_QPA_PLATFORM=wayland "$APP" >"$WL_TMP/app.log" 2>&1 &
    PIDS+=("$!")
    for _ in $(seq 1 200); do
        [[ -S "$XDG_RUNTIME_DIR/vedomix/$WAYLAND_DISPLAY.socket" ]] && break
        sleep 0.05
    done
    [[ -S "$XDG_RUNTIME_DIR/vedomix/$WAYLAND_DISPLAY.socket" ]] || fail "the program does not listen"
    printf '\001Default Assignment' >"$XDG_CONFIG_HOME/vedomix/vedomix.cfg"
    printf 'Жук' | wl-copy
    timeout 20 "$APP" --translate-clipboard || fail "running: exit status $?"
    [[ "$(clip)" == ">|<yK" ]] || fail "running: the clipboard holds '$(clip)'"
    if [[ $TRAY == 1 ]]; then
        tray_checks
    else
        echo "SKIP: the tray part needs waybar, wtype and dbus-daemon"
    fi
    echo "PASS (inside)"
    exit 0
fi

FAKE=$(mktemp -d "${TMPDIR:-/tmp}/vedomix-wl-fake.XXXXXX")
trap 'rm -rf "$FAKE"' EXIT
# A runtime folder with no compositor in it (one that does not exist would
# make Qt fall back to a shared folder of its own in /tmp).
noruntime=$FAKE/no-runtime
mkdir -m 700 "$noruntime"

# --- Without the tools: the choice of route says what is missing ---------------------
err=$(env -i PATH=/nonexistent WAYLAND_DISPLAY=wayland-vedomix-none DISPLAY=:0 \
    XDG_RUNTIME_DIR="$noruntime" "$APP" --translate-clipboard 2>&1)
status=$?
[[ $status -eq 2 && "$err" == "vedomix: "*"install the package wl-clipboard" ]] ||
    fail "without wl-clipboard: $status, '$err'"

# --- Failing tools: the command says what failed, in English -------------------------
# wl-paste offers text and then fails as FAKE_PASTE says; wl-copy as FAKE_COPY.
cat >"$FAKE/wl-paste" <<'TOOL'
#!/bin/bash
[[ $1 == --list-types ]] && { echo text/plain; exit 0; }
case $FAKE_PASTE in
    silent) exit 3 ;;
    says) echo "Failed to paste: broken pipe" >&2; exit 1 ;;
    *) printf 'Жук' ;;
esac
TOOL
cat >"$FAKE/wl-copy" <<'TOOL'
#!/bin/bash
cat >/dev/null
[[ $FAKE_COPY == fails ]] && exit 4
exit 0
TOOL
chmod +x "$FAKE/wl-paste" "$FAKE/wl-copy"
mkdir "$FAKE/broken"
printf '#!/nonexistent/interpreter\n' >"$FAKE/broken/wl-paste"
cp "$FAKE/wl-copy" "$FAKE/broken/wl-copy"
chmod +x "$FAKE/broken/wl-paste"
while IFS='|' read -r tools paste copy expected; do
    err=$(env -i PATH="$tools:/usr/bin:/bin" WAYLAND_DISPLAY=wayland-vedomix-none HOME="$FAKE" \
        XDG_CONFIG_HOME="$FAKE" XDG_RUNTIME_DIR="$noruntime" FAKE_PASTE="$paste" FAKE_COPY="$copy" \
        "$APP" --translate-clipboard 2>&1)
    status=$?
    [[ $status -eq 2 && "$err" == "vedomix: $expected" ]] ||
        fail "tools in $tools, paste $paste, copy $copy: $status, '$err'"
done <<CASES
$FAKE|silent||wl-paste: exit status 3
$FAKE|says||wl-paste: Failed to paste: broken pipe
$FAKE|text|fails|wl-copy: exit status 4
$FAKE/broken|||cannot run wl-paste
CASES
rm -rf "$FAKE"

# --- Under sway ---------------------------------------------------------------------
if ! command -v sway >/dev/null || ! command -v wl-copy >/dev/null; then
    echo "SKIP: sway or wl-clipboard is not installed"
    echo "PASS"
    exit 0
fi
WL_TMP=$(mktemp -d /tmp/vedomix-wl.XXXXXX)
trap 'rm -rf "$WL_TMP"' EXIT
mkdir -m 700 "$WL_TMP/run" "$WL_TMP/config"
SNI=$(realpath "${VEDOMIX_SNI_HOST:-$(dirname "$APP")/../tests/sni_host}" 2>/dev/null)
runner=()
script=$0
if [[ $(id -u) -eq 0 ]]; then
    # The build tree may lie where nobody cannot reach: copies of the program
    # (it links only system libraries), of this script and of its helpers go
    # with the session.
    cp "$APP" "$WL_TMP/vedomix"
    cp "$0" "$WL_TMP/test.sh"
    cp "$(dirname "$0")/lib.sh" "$WL_TMP/lib.sh"
    [[ -x "$SNI" ]] && cp "$SNI" "$WL_TMP/sni_host" && SNI=$WL_TMP/sni_host
    APP=$WL_TMP/vedomix
    script=$WL_TMP/test.sh
    chown -R nobody:nogroup "$WL_TMP"
    runner=(setpriv --reuid nobody --regid nogroup --clear-groups)
fi
"${runner[@]}" env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS LC_ALL=C.UTF-8 PATH="$PATH" SNI="$SNI" \
    bash "$script" "$APP" --inside "$WL_TMP" ||
    exit 1
echo "PASS"
