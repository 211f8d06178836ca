# The clipboard commands in a Wayland session: without wl-paste and wl-copy
# the command says what is missing; with them, under a headless sway (which
# offers the data-control protocol that wl-clipboard uses), alone and with the
# program running. sway refuses to run as root, so as root this part runs as
# the user nobody.
set -u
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
    # TMPDIR says: the folders this session made go with it.
    shopt -s nullglob
    BUFFERS_BEFORE=" $(echo /tmp/wl-copy-buffer-*) "
    cleanup() {
        for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
        wait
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
    [[ $status -eq 1 && "$err" == *"нет текста"* ]] || fail "empty clipboard: $status, '$err'"

    # The program running on Qt's Wayland platform answers with its own table,
    # through wl-clipboard as its window has no keyboard focus.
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
    echo "PASS (inside)"
    exit 0
fi

# --- Without the tools: the choice of route says what is missing ---------------------
err=$(env -i PATH=/nonexistent WAYLAND_DISPLAY=wayland-vedomix-none DISPLAY=:0 \
    XDG_RUNTIME_DIR=/nonexistent "$APP" --translate-clipboard 2>&1)
status=$?
[[ $status -eq 2 && "$err" == *wl-clipboard* ]] || fail "without wl-clipboard: $status, '$err'"

# --- Under sway ---------------------------------------------------------------------
if ! command -v sway >/dev/null || ! command -v wl-copy >/dev/null; then
    echo "SKIP: sway or wl-clipboard is not installed"
    echo "PASS"
    exit 0
fi
WL_TMP=$(mktemp -d /tmp/vedomix-wl.XXXXXX)
trap 'rm -rf "$WL_TMP"' EXIT
mkdir -m 700 "$WL_TMP/run" "$WL_TMP/config"
runner=()
script=$0
if [[ $(id -u) -eq 0 ]]; then
    # The build tree may lie where nobody cannot reach: copies of the program
    # (it links only system libraries) and of this script go with the session.
    cp "$APP" "$WL_TMP/vedomix"
    cp "$0" "$WL_TMP/test.sh"
    APP=$WL_TMP/vedomix
    script=$WL_TMP/test.sh
    chown -R nobody:nogroup "$WL_TMP"
    runner=(setpriv --reuid nobody --regid nogroup --clear-groups)
fi
"${runner[@]}" env -u DISPLAY LC_ALL=C.UTF-8 PATH="$PATH" bash "$script" "$APP" --inside "$WL_TMP" ||
    exit 1
echo "PASS"
