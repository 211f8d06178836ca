# Shared helpers of the real-window tests: a private Xvfb display, the program
# started in a temporary current directory, window lookup, and cleanup.
# Source it; then call start_xvfb, start_app BINARY, wait_for_window NAME.

set -u
E2E_PIDS=()
E2E_TMP=$(mktemp -d)

cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    sleep 0.2
    for pid in "${E2E_PIDS[@]}"; do
        kill -9 "$pid" 2>/dev/null || true
    done
    rm -rf "$E2E_TMP"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Starts Xvfb on the first free display number from 90 on and exports DISPLAY.
start_xvfb() {
    local n
    for n in $(seq 90 140); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$E2E_TMP/xvfb.log" 2>&1 &
            E2E_PIDS+=($!)
            export DISPLAY=":$n"
            local i
            for i in $(seq 1 100); do
                if xdpyinfo >/dev/null 2>&1 || xdotool getmouselocation >/dev/null 2>&1; then
                    return 0
                fi
                sleep 0.1
            done
            fail "Xvfb did not start on :$n"
        fi
    done
    fail "no free display"
}

# Starts the program in $E2E_TMP/cwd (its settings file lands there).
start_app() {
    local app
    app=$(readlink -f "$1")
    mkdir -p "$E2E_TMP/cwd"
    (cd "$E2E_TMP/cwd" && exec env LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$app" >"$E2E_TMP/app.log" 2>&1) &
    APP_PID=$!
    E2E_PIDS+=($APP_PID)
}

# Prints the id of the first visible window whose name matches; waits up to 10 s.
wait_for_window() {
    local id i
    for i in $(seq 1 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits until no visible window matches the name (up to 10 s).
wait_for_no_window() {
    local i
    for i in $(seq 1 100); do
        if [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)" ]; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Gives a window the keyboard focus (there is no window manager to do it).
focus_window() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
    sleep 0.2
}

# Waits up to 10 s for the program to end; prints its exit code.
wait_for_exit() {
    local i
    for i in $(seq 1 100); do
        if ! kill -0 "$APP_PID" 2>/dev/null; then
            wait "$APP_PID" 2>/dev/null
            echo $?
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# The X clipboard's text, or nothing.
clipboard_text() {
    timeout 2 xclip -selection clipboard -o 2>/dev/null || true
}
