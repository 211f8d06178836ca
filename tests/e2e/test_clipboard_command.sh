# "vedomix --translate-clipboard" and "--translate-selection" on a real X
# server with no notification area: without the program (the command keeps the
# clipboard until another program takes it over, or hands it to a clipboard
# manager), with the program running (it answers over its socket with its own
# table and leaves its editor alone), and the socket against another user.
set -u
. "$(dirname "$0")/lib.sh"
APP=$(realpath "$1")
MANAGER=${VEDOMIX_CLIPBOARD_MANAGER:?the clipboard-manager stand-in}

start_command_session
# The look-alike table, so that a translation by the wrong table shows.
SETTINGS="$XDG_CONFIG_HOME/vedomix/vedomix.cfg"
mkdir -p "$(dirname "$SETTINGS")"
printf '\001Pycckue bykBbI' >"$SETTINGS"

clipboard_targets() {
    xclip -o -selection clipboard -t TARGETS 2>/dev/null
}

# A clipboard that holds only a picture.
image_on_clipboard() {
    xclip -selection clipboard -t image/png -i "$VEDOMIX_SOURCE_DIR/docs/screenshots/tray-menu.png"
    local i
    for i in $(seq 1 200); do
        clipboard_targets | grep -qx image/png && return 0
        sleep 0.05
    done
    fail "the picture did not reach the clipboard"
}

# A list of files, as a file manager's Copy offers it: no text.
FILES='file:///tmp/%D0%96%D1%83%D0%BA.txt'
files_on_clipboard() {
    printf '%s\r\n' "$FILES" | xclip -selection clipboard -t text/uri-list -i
    local i
    for i in $(seq 1 200); do
        clipboard_targets | grep -qx text/uri-list && return 0
        sleep 0.05
    done
    fail "the list of files did not reach the clipboard"
}

# The command ends with status 1 and leaves the list on the clipboard.
expect_files_kept() {
    local name=$1 status got
    files_on_clipboard
    start_command "$name" --translate-clipboard
    status=$(command_status "$name")
    [[ "$status" == 1 ]] || fail "$name: a list of files gave exit status $status, expected 1"
    grep -qx "vedomix: the clipboard holds no text" "$E2E_TMP/$name.err" ||
        fail "$name: says '$(cat "$E2E_TMP/$name.err")'"
    got=$(xclip -o -selection clipboard -t text/uri-list 2>/dev/null)
    [[ "$got" == "$FILES"* ]] || fail "$name: the list of files became '$got'"
}

expect_no_text() {
    local name=$1 source=$2 status
    start_command "$name" "--translate-$source"
    status=$(command_status "$name")
    [[ "$status" == 1 ]] || fail "$name: exit status $status, expected 1"
    grep -qx "$3" "$E2E_TMP/$name.err" || fail "$name: says '$(cat "$E2E_TMP/$name.err")'"
    clipboard_targets | grep -qx image/png || fail "$name: the picture left the clipboard"
    clipboard_targets | grep -qx UTF8_STRING && fail "$name: text appeared on the clipboard"
    return 0
}

# --- Without the program --------------------------------------------------------

# No text: the picture stays, a message, status 1. Nothing is selected yet on
# this fresh display either.
image_on_clipboard
expect_no_text alone-notext clipboard "vedomix: the clipboard holds no text"
expect_no_text alone-nosel selection "vedomix: no text is selected"
expect_files_kept alone-files

# Text the table covers only in part: the rest passes as it is; the command
# stays with the clipboard until another program takes it over.
set_clipboard "Жук, ёж — Ї ü 😀"
start_command alone --translate-clipboard
wait_for_clipboard ">|<yK, e>|< — Ї ü 😀"
sleep 1
[[ -e "$E2E_TMP/alone.rc" ]] && fail "the command ended while its text was the clipboard's: $(cat "$E2E_TMP/alone.err")"
printf 'taken' | xclip -selection clipboard -i
status=$(command_status alone)
[[ "$status" == 0 ]] || fail "the command ended with $status after the clipboard was taken"
wait_for_clipboard "taken"

# The selection: its translation goes to the clipboard, the selection stays.
set_selection primary "Жук"
start_command alone-sel --translate-selection
wait_for_clipboard ">|<yK"
[[ "$(xclip -o -selection primary)" == "Жук" ]] || fail "the selection changed"
printf 'taken' | xclip -selection clipboard -i
[[ "$(command_status alone-sel)" == 0 ]] || fail "--translate-selection did not end cleanly"

# A clipboard manager runs: the command hands the text over and ends at once;
# the manager offers the translation from then on.
"$MANAGER" >"$E2E_TMP/manager.log" 2>&1 &
E2E_PIDS=("$!" "${E2E_PIDS[@]}")
wait_for_file_line() {
    local i
    for i in $(seq 1 200); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    fail "'$2' never appeared in $1: $(cat "$1")"
}
wait_for_file_line "$E2E_TMP/manager.log" '^ready$'
set_clipboard "Щука"
start_command managed --translate-clipboard
status=$(command_status managed)
[[ "$status" == 0 ]] || fail "with a clipboard manager: exit status $status"
wait_for_file_line "$E2E_TMP/manager.log" '^saved [1-9]'
wait_for_clipboard "SchyKa"

# --- With the program running -----------------------------------------------------

start_app "$APP"
win=$(wait_for_window "^Vedomix Translator - ")
wait_for_file "$SOCKET" || fail "the program does not listen on $SOCKET"
[[ "$(stat -c %a "$SOCKET")" == 600 && "$(stat -c %a "$(dirname "$SOCKET")")" == 700 ]] ||
    fail "the socket or its folder is open to others"
warm_up_editor "$win"
xdotool type --delay 30 "abc"
# The settings file now names another table: the program keeps its own.
printf '\001Default Assignment' >"$SETTINGS"

set_clipboard "Жук и 😀"
start_command running --translate-clipboard
status=$(command_status running)
[[ "$status" == 0 ]] || fail "with the program running: exit status $status ($(cat "$E2E_TMP/running.err"))"
wait_for_clipboard ">|<yK u 😀"

set_selection primary "Щука"
start_command running-sel --translate-selection
[[ "$(command_status running-sel)" == 0 ]] || fail "--translate-selection to the program failed"
wait_for_clipboard "SchyKa"

image_on_clipboard
# The running program sends the reason; the command words it in English.
expect_no_text running-notext clipboard "vedomix: the clipboard holds no text"
expect_files_kept running-files

# The editor kept its text and the window its title (modified by the typing).
[[ "$(window_name "$win")" == "Vedomix Translator - *Безымянный" ]] || fail "the title changed"
click_in_window "$win" 200 200
xdotool key ctrl+a ctrl+c
wait_for_clipboard "abc"

# --- Another user -------------------------------------------------------------------
if [[ $(id -u) -eq 0 ]] && command -v setpriv >/dev/null && command -v socat >/dev/null; then
    as_nobody() { setpriv --reuid nobody --regid nogroup --clear-groups "$@"; }
    # A copy of the program (it links only system libraries) that the other
    # user can reach wherever the build tree lies.
    mkdir -m 755 "$E2E_TMP/bin"
    cp "$APP" "$E2E_TMP/bin/vedomix"
    # Even with the folder and the socket opened to everyone, the program
    # answers nobody but its own user...
    chmod 711 "$E2E_TMP" "$XDG_RUNTIME_DIR" "$(dirname "$SOCKET")"
    chmod 666 "$SOCKET"
    set_clipboard "Жук"
    answer=$(printf 'translate-clipboard\n' | as_nobody timeout 10 socat -t 5 - "UNIX-CONNECT:$SOCKET" 2>/dev/null)
    [[ -z "$answer" ]] || fail "the program answered another user: '$answer'"
    # ...and the command of another user does not talk to this user's program
    # (it goes on alone, here on a clipboard of its own that holds nothing).
    err=$(cd / && as_nobody env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
        timeout 10 "$E2E_TMP/bin/vedomix" --translate-clipboard 2>&1)
    [[ $? -ne 0 && "$err" == *"vedomix: socket $SOCKET belongs to another user; not using it"* ]] ||
        fail "another user's command: '$err'"
    sleep 0.5
    [[ "$(clipboard_text)" == "Жук" ]] || fail "another user changed the clipboard: '$(clipboard_text)'"
    chmod 700 "$E2E_TMP" "$XDG_RUNTIME_DIR" "$(dirname "$SOCKET")"
    # The program still serves its own user.
    start_command after --translate-clipboard
    [[ "$(command_status after)" == 0 ]] || fail "the program stopped serving its user"
    wait_for_clipboard ">|<yK"
else
    echo "SKIP: the other-user check needs root, setpriv and socat"
fi

echo "PASS"
