# Shared helpers for the real-window tests: a private X server, the program in
# a temporary current directory, finding its windows, and cleaning up.
# Source it, then: start_xvfb; start_app "$1"; win=$(wait_for_window "^Vedomix Translator - ").
# Every started process is ended, and $E2E_TMP removed, on exit (trap set by start_xvfb).

E2E_PIDS=()
E2E_TMP=""
APP_PID=""

cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null
    done
    local i
    for pid in "${E2E_PIDS[@]}"; do
        for i in $(seq 1 40); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    cd / || true
    E2E_PIDS=()
    if [[ -n "$E2E_TMP" && -d "$E2E_TMP" ]]; then
        rm -rf "$E2E_TMP"
    fi
}

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$E2E_TMP/app.log" ]; then
        echo "--- the program's output:" >&2
        tail -n 60 "$E2E_TMP/app.log" >&2
    fi
    exit 1
}

# Starts Xvfb on a display it picks itself (-displayfd) and exports DISPLAY.
start_xvfb() {
    trap cleanup EXIT
    trap 'exit 130' INT TERM
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/vedomix-e2e.XXXXXX")
    # The program's private temporary folder, and anything else that uses
    # these, lands in here and goes with it; openbox's log too, which would
    # otherwise go to the user's ~/.cache.
    mkdir -m 700 "$E2E_TMP/runtime" "$E2E_TMP/tmp"
    export XDG_RUNTIME_DIR="$E2E_TMP/runtime" TMPDIR="$E2E_TMP/tmp" XDG_CACHE_HOME="$E2E_TMP/cache"
    # Xvfb picks a free display itself and writes its number to the file, so
    # two tests started at once never share a display.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$E2E_TMP/display" \
        >"$E2E_TMP/xvfb.log" 2>&1 &
    local pid=$!
    E2E_PIDS+=("$pid")
    local i
    for i in $(seq 1 100); do
        if [ -s "$E2E_TMP/display" ]; then
            export DISPLAY=":$(tr -d '[:space:]' <"$E2E_TMP/display")"
            if xdotool getdisplaygeometry >/dev/null 2>&1; then
                return 0
            fi
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    fail "no X server could be started: $(cat "$E2E_TMP/xvfb.log" 2>/dev/null)"
}

# Runs the program in a fresh folder ($E2E_TMP/cwd), which becomes the current
# directory of the script too, with the user's configuration and data folders
# in $E2E_TMP/config and $E2E_TMP/data. Sets APP_PID (the program's own process); its
# exit code lands in $E2E_TMP/app.rc (see wait_for_exit).
start_app() {
    local binary
    binary=$(realpath "$1")
    shift
    mkdir -p "$E2E_TMP/cwd"
    export XDG_CONFIG_HOME=$E2E_TMP/config XDG_DATA_HOME=$E2E_TMP/data XDG_STATE_HOME=$E2E_TMP/state
    cd "$E2E_TMP/cwd" || fail "no working folder"
    rm -f "$E2E_TMP/app.pid" "$E2E_TMP/app.rc"
    (
        QT_QPA_PLATFORM=xcb "$binary" "$@" >"$E2E_TMP/app.log" 2>&1 &
        child=$!
        echo "$child" >"$E2E_TMP/app.pid"
        trap 'kill "$child" 2>/dev/null' TERM
        wait "$child"
        rc=$?
        while kill -0 "$child" 2>/dev/null; do
            wait "$child"
            rc=$?
        done
        echo "$rc" >"$E2E_TMP/app.rc"
    ) &
    E2E_PIDS=("$!" "${E2E_PIDS[@]}")
    local i
    for i in $(seq 1 100); do
        [[ -s "$E2E_TMP/app.pid" ]] && break
        sleep 0.05
    done
    APP_PID=$(cat "$E2E_TMP/app.pid" 2>/dev/null)
    [[ -n "$APP_PID" ]] || fail "the program did not start"
    E2E_PIDS=("$APP_PID" "${E2E_PIDS[@]}")
}

# Waits (up to 15 s) for the program to end and prints its exit code; fails
# (status 1, nothing printed) when it is still running.
wait_for_exit() {
    local i
    for i in $(seq 1 300); do
        if [[ -s "$E2E_TMP/app.rc" ]]; then
            cat "$E2E_TMP/app.rc"
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# Waits (up to 10 s) for a visible window whose name matches the regular
# expression and prints its id.
wait_for_window() {
    local pattern=$1 i id
    for i in $(seq 1 200); do
        id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)
        if [[ -n "$id" ]]; then
            echo "$id"
            return 0
        fi
        sleep 0.05
    done
    fail "no window named /$pattern/ appeared"
}

# Waits (up to 10 s) until no visible window matches the pattern.
wait_for_no_window() {
    local pattern=$1 i
    for i in $(seq 1 200); do
        xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1 || return 0
        sleep 0.05
    done
    fail "window /$pattern/ is still there"
}

# The name of the window.
window_name() {
    xdotool getwindowname "$1"
}

# Waits (up to 10 s) until the window's name equals the text.
wait_for_window_name() {
    local id=$1 expected=$2 i
    for i in $(seq 1 200); do
        [[ "$(window_name "$id")" == "$expected" ]] && return 0
        sleep 0.05
    done
    fail "window name is '$(window_name "$id")', expected '$expected'"
}

# Starts a small window manager (openbox) on the display, so that windows are
# activated and regain the focus after their dialogs as on a desktop. Without
# one, Qt's window shortcuts may stay dead after a file dialog was accepted.
start_wm() {
    command -v openbox >/dev/null || fail "openbox is not installed (apt-get install openbox)"
    openbox --sm-disable >"$E2E_TMP/wm.log" 2>&1 &
    E2E_PIDS+=("$!")
    local i
    for i in $(seq 1 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
        sleep 0.05
    done
    fail "the window manager did not start"
}

# Gives the window the keyboard focus: activated through the window manager
# when there is one, focused directly otherwise.
focus_window() {
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        xdotool windowactivate --sync "$1" 2>/dev/null
    else
        xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    fi
    sleep 0.2
}

# The text of the X clipboard (CLIPBOARD selection).
clipboard_text() {
    xclip -o -selection clipboard 2>/dev/null
}

# Waits (up to 10 s) for the X selection $1 (clipboard, primary) to hold $2.
wait_for_selection() {
    local i
    for i in $(seq 1 200); do
        [[ "$(xclip -o -selection "$1" 2>/dev/null)" == "$2" ]] && return 0
        sleep 0.05
    done
    fail "$1 holds '$(xclip -o -selection "$1" 2>/dev/null)', expected '$2'"
}

wait_for_clipboard() { wait_for_selection clipboard "$1"; }

# Puts $2 into the X selection $1 and waits until it reads back.
set_selection() {
    printf '%s' "$2" | xclip -selection "$1" -i
    wait_for_selection "$1" "$2"
}

set_clipboard() { set_selection clipboard "$1"; }

# Clicks at (dx, dy) inside the window. Without a window manager this is the
# sure way to make a window active again after one of its dialogs has closed:
# Qt activates a window that is clicked.
click_in_window() {
    local id=$1 dx=$2 dy=$3 X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove $((X + dx)) $((Y + dy)) click 1
    sleep 0.3
}

# Waits up to 10 s for a file to exist.
wait_for_file() {
    local i
    for i in $(seq 1 100); do
        [ -e "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# The first keys after start-up can be lost while the program is still
# settling (slowly so under the sanitizers): click into the editor, type one
# character until it arrives, then empty the editor again.
warm_up_editor() {
    local win=$1 i
    click_in_window "$win" 200 200
    for i in 1 2 3 4 5; do
        xdotool type --delay 30 "x"
        sleep 0.4
        xdotool key ctrl+a ctrl+c
        sleep 0.3
        if [ "$(clipboard_text)" = "x" ]; then
            xdotool key BackSpace
            sleep 0.2
            return 0
        fi
        xdotool key ctrl+a BackSpace
    done
    fail "the editor does not take keys"
}

# type_checked TEXT: types TEXT over the text of the focused field or editor
# until it holds it: xdotool types Cyrillic by remapping a key for each
# letter, and a program still busy with the last command can miss one.
type_checked() {
    local i
    for i in 1 2 3 4 5; do
        xdotool key ctrl+a BackSpace
        xdotool type --delay 40 "$1"
        sleep 0.3
        xdotool key ctrl+a ctrl+c
        sleep 0.3
        [ "$(clipboard_text)" = "$1" ] && return 0
    done
    fail "'$1' typed, but the field holds '$(clipboard_text)'"
}

# start_command NAME ARGS...: runs the program's command in the background
# (APP must name it); its exit status lands in $E2E_TMP/NAME.rc, its standard
# error in NAME.err.
start_command() {
    local name=$1
    shift
    rm -f "$E2E_TMP/$name.rc"
    ( "$APP" "$@" 2>"$E2E_TMP/$name.err"; echo $? >"$E2E_TMP/$name.rc" ) &
    E2E_PIDS=("$!" "${E2E_PIDS[@]}")
}

# Waits (up to 15 s) for the command NAME to end and prints its exit status.
command_status() {
    local i
    for i in $(seq 1 300); do
        [[ -s "$E2E_TMP/$1.rc" ]] && { cat "$E2E_TMP/$1.rc"; return 0; }
        sleep 0.05
    done
    fail "$1: the command is still running"
}

# For the command-line clipboard commands: a private X server, the user's
# folders in $E2E_TMP (run, config, data, state), the current directory
# $E2E_TMP/cwd, and SOCKET where the running program listens on this display.
start_command_session() {
    start_xvfb
    mkdir -m 700 "$E2E_TMP/run" "$E2E_TMP/config" "$E2E_TMP/data"
    export XDG_RUNTIME_DIR="$E2E_TMP/run" XDG_CONFIG_HOME="$E2E_TMP/config" \
        XDG_DATA_HOME="$E2E_TMP/data" XDG_STATE_HOME="$E2E_TMP/state"
    export QT_QPA_PLATFORM=xcb
    SOCKET="$XDG_RUNTIME_DIR/vedomix/x11-${DISPLAY#:}.socket"
    mkdir -p "$E2E_TMP/cwd"
    cd "$E2E_TMP/cwd" || fail "no working folder"
}

# A D-Bus session bus of the test's own, its socket, configuration and log in
# the folder $1: exports DBUS_SESSION_BUS_ADDRESS and sets BUS_PID, for the
# caller to end with its other processes.
start_session_bus() {
    local dir=$1 i
    cat >"$dir/bus.conf" <<BUS
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
  </policy>
</busconfig>
BUS
    dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile \
        --print-address=3 3>"$dir/bus.address" >"$dir/bus.log" 2>&1 &
    BUS_PID=$!
    for i in $(seq 1 200); do
        if [[ -s "$dir/bus.address" ]]; then
            DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$dir/bus.address")
            export DBUS_SESSION_BUS_ADDRESS
            return 0
        fi
        sleep 0.05
    done
    fail "dbus-daemon did not start: $(cat "$dir/bus.log")"
}
