# Documents from the command line, as a desktop's "Open with" passes them,
# and through the open dialog: UTF-8 with LF and code page 1251 with CR LF
# show the right text and Save writes them back byte for byte; Save As with
# the UTF-8 type. A name that no file has starts a new document of that
# name; one that cannot be read gives the usual message in the started
# window; the command line is checked without a display.
set -u
. "$(dirname "$0")/lib.sh"
APP=$(realpath "$1")  # start_app changes the current directory

# No display for these: the command line is read before anything needs
# one, and a wrong one is told as GNU programs do, with status 2.
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$APP" "$@"; }
help=$(nodisplay --help) || fail "--help: exit code $?"
[[ "$help" == "Usage: vedomix "* ]] || fail "--help: $help"
version=$(nodisplay --version) || fail "--version: exit code $?"
[ "$(head -2 <<< "$version")" = "$(printf 'vedomix (Vedomix Translator) 1.44\nCopyright (C) 2024-2026 Vedomix Translator developers.')" ] ||
    fail "--version: $version"
[[ "$(sed -n 3p <<< "$version")" == License:* ]] || fail "--version has no licence line: $version"
# Arguments | the start of what standard error says. The values of Qt's own
# options are no documents: "-style Fusion a.txt" names one file.
while IFS='|' read -r args message; do
    read -ra argv <<< "$args"
    err=$(nodisplay "${argv[@]}" 2>&1 >/dev/null)
    rc=$?
    [ $rc = 2 ] && [[ "$err" == "vedomix: $message"* ]] || fail "'$args': exit code $rc, '$err'"
done <<'CASES'
--bogus|unknown option --bogus
-x a.txt|unknown option -x
-style Fusion --bogus|unknown option --bogus
--platform offscreen -nope|unknown option -nope
--style=Fusion -platform=offscreen|unknown option -platform=offscreen
--translate-clipboard --bogus|unknown option --bogus
-style|option -style requires an argument
a.txt b.txt|one file at a time
--translate-clipboard a.txt|--translate-clipboard and --translate-selection take no other arguments
|no display to show the window on
-style Fusion a.txt|no display to show the window on
CASES
# --help and --version answer at once, whatever follows, as getopt's users do.
nodisplay --help --bogus > /dev/null || fail "--help --bogus: exit code $?"
nodisplay -style Fusion -V > /dev/null || fail "-style Fusion -V: exit code $?"

start_xvfb
start_wm
docs=$E2E_TMP/docs
mkdir -p "$docs"

# open_from_command_line FILE CAPTION TEXT: starts the program on FILE and
# checks the caption and the editor's whole text (through the X clipboard;
# the first keys after start-up may be lost, so the copy is retried).
open_from_command_line() {
    start_app "$APP" "$1"
    win=$(wait_for_window "^Vedomix Translator - $2\$") || fail "no window for $2"
    focus_window "$win"
    click_in_window "$win" 200 200
    local i
    for i in $(seq 1 10); do
        xdotool key ctrl+a ctrl+c
        sleep 0.4
        [ "$(clipboard_text)" = "$3" ] && return 0
    done
    fail "$2: the editor shows '$(clipboard_text)'"
}

# Save (Ctrl+S writes a named document without a dialog, modified or not),
# until the file changes; then leave.
save_and_quit() {
    local before i
    before=$(stat -c %Y "$1")
    for i in $(seq 1 10); do
        xdotool key ctrl+s
        sleep 0.5
        [ "$(stat -c %Y "$1")" != "$before" ] && break
    done
    [ "$(stat -c %Y "$1")" != "$before" ] || fail "Save did not write $1"
    kill "$APP_PID"
    wait_for_exit > /dev/null || fail "the program did not end"
}

# A code-page-1251 file with CR LF, as before.
printf '\xcf\xf0\xe8\xe2\xe5\xf2,\r\n\xec\xe8\xf0\r\n' > "$docs/win.txt"
cp "$docs/win.txt" "$docs/win.orig"
touch -d '2000-01-01' "$docs/win.txt"
open_from_command_line "$docs/win.txt" "win.txt" "$(printf 'Привет,\nмир\n')"
save_and_quit "$docs/win.txt"
cmp "$docs/win.txt" "$docs/win.orig" || fail "1251 CR LF: saved bytes $(od -An -tx1 "$docs/win.txt")"

# UTF-8 with LF, the Linux norm, from the command line.
printf '\xd0\xa9\xd1\x83\xd0\xba\xd0\xb0 \xd0\xb8 \xd1\x91\xd0\xb6\n\xe2\x98\xba\n' > "$docs/utf8.txt"
cp "$docs/utf8.txt" "$docs/utf8.orig"
touch -d '2000-01-01' "$docs/utf8.txt"
open_from_command_line "$docs/utf8.txt" "utf8.txt" "$(printf 'Щука и ёж\n☺\n')"

# The same kind of file through the open dialog, in the running program.
printf '\xd0\x96\xd1\x83\xd0\xba\n' > "$docs/beetle.txt"
cp "$docs/beetle.txt" "$docs/beetle.orig"
touch -d '2000-01-01' "$docs/beetle.txt"
xdotool key ctrl+o
wait_for_window "^Открытие файла$" > /dev/null || fail "open dialog did not appear"
sleep 0.6
xdotool key ctrl+a
xdotool type --delay 10 "$docs/beetle.txt"
sleep 0.3
xdotool key Return
wait_for_no_window "^Открытие файла$"
wait_for_window_name "$win" "Vedomix Translator - beetle.txt"
click_in_window "$win" 200 200
for i in $(seq 1 10); do
    xdotool key ctrl+a ctrl+c
    sleep 0.4
    [ "$(clipboard_text)" = "Жук" ] && break
done
[ "$(clipboard_text)" = "Жук" ] || fail "beetle.txt through the dialog shows '$(clipboard_text)'"

# Save As with the UTF-8 type, for a new text (Ctrl+S of an untitled text
# is Save As). The type list is reached from the name field (Tab past the
# buttons); Down picks the second type, Return saves.
xdotool key ctrl+n
wait_for_window_name "$win" "Vedomix Translator - Безымянный"
type_checked "Жук"
xdotool key End
xdotool key Return
sleep 0.3
xdotool key ctrl+s
wait_for_window "^Сохранение файла$" > /dev/null || fail "save dialog did not appear"
sleep 0.6
xdotool key ctrl+a
xdotool type --delay 10 "$docs/saved-as"
xdotool key Tab
sleep 0.2
xdotool key Down
sleep 0.2
xdotool key Return
wait_for_no_window "^Сохранение файла$"
wait_for_file "$docs/saved-as.txt" || fail "Save As wrote nothing"
cmp "$docs/saved-as.txt" "$docs/beetle.orig" || fail "Save As UTF-8: $(od -An -tx1 "$docs/saved-as.txt")"
kill "$APP_PID"
wait_for_exit > /dev/null || fail "the program did not end"

start_app "$APP" "$docs/utf8.txt"
win=$(wait_for_window "^Vedomix Translator - utf8.txt\$") || fail "no window for utf8.txt"
focus_window "$win"
click_in_window "$win" 200 200
save_and_quit "$docs/utf8.txt"
cmp "$docs/utf8.txt" "$docs/utf8.orig" || fail "UTF-8 LF: saved bytes $(od -An -tx1 "$docs/utf8.txt")"

# A name that no file has yet starts an empty document of that name: typing
# marks the caption, and Ctrl+S writes the file without a dialog.
start_app "$APP" "$docs/new.txt"
win=$(wait_for_window "^Vedomix Translator - new.txt\$") || fail "no window for new.txt"
focus_window "$win"
[ -e "$docs/new.txt" ] && fail "new.txt was made before it was saved"
warm_up_editor "$win"
xdotool type --delay 40 "Жук"
wait_for_window_name "$win" "Vedomix Translator - *new.txt"
xdotool key ctrl+s
wait_for_file "$docs/new.txt" || fail "Ctrl+S did not write new.txt"
wait_for_window_name "$win" "Vedomix Translator - new.txt"
[ "$(od -An -tx1 "$docs/new.txt" | tr -d ' ')" = "c6f3ea" ] || fail "new.txt: $(od -An -tx1 "$docs/new.txt")"
kill "$APP_PID"
wait_for_exit > /dev/null || fail "the program did not end"

# A name that cannot be read (a folder): the started window says so.
start_app "$APP" "$docs"
box=$(wait_for_window "^Vedomix Translator$") || fail "no message for a folder"
kill "$APP_PID"
wait_for_exit > /dev/null || fail "the program did not end"
echo "PASS"
