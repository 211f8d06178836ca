# Document commands in the real program: save through the save dialog and
# open again, Ctrl+A and Ctrl+C into the real X clipboard, New on a modified
# text answered Cancel, Undo translation after Open, Undo and Redo over
# Translate. The keys after a file dialog go straight to
# the window, as a user types them, without a click to activate it first.
set -u
. "$(dirname "$0")/lib.sh"
APP=$1

start_xvfb
start_wm
start_app "$APP"
win=$(wait_for_window "^Vedomix Translator - ") || fail "main window did not appear"
focus_window "$win"
warm_up_editor "$win"
cwd=$E2E_TMP/cwd

# Ctrl+O, then the file's path typed over the name the dialog kept, and Enter.
open_file() {
    xdotool key ctrl+o
    wait_for_window "^Открытие файла$" >/dev/null || fail "open dialog did not appear"
    sleep 0.6
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    sleep 0.3
    xdotool key Return
}

# Type a text and save it: untitled, so Ctrl+S brings the save dialog.
xdotool type --delay 20 "first line" || fail "typing"
xdotool key Return
xdotool type --delay 20 "second line"
sleep 0.3
xdotool key ctrl+s
dlg=$(wait_for_window "^Сохранение файла$") || fail "save dialog did not appear"
sleep 0.6
xdotool key ctrl+a   # the dialog keeps the last name: type over it
xdotool type --delay 10 "$cwd/letter"
sleep 0.3
xdotool key Return
wait_for_no_window "^Сохранение файла$"
wait_for_file "$cwd/letter.txt" || fail "letter.txt not written (the default extension)"
[ "$(od -An -c "$cwd/letter.txt" | tr -s ' ')" = "$(printf 'first line\r\nsecond line' | od -An -c | tr -s ' ')" ] ||
    fail "saved bytes: $(od -c "$cwd/letter.txt")"
wait_for_window_name "$win" "Vedomix Translator - letter.txt"

# New asks nothing now, Open brings the text back.
xdotool key ctrl+n
wait_for_window_name "$win" "Vedomix Translator - Безымянный"
open_file "$cwd/letter.txt"
wait_for_no_window "^Открытие файла$"
wait_for_window_name "$win" "Vedomix Translator - letter.txt"

# Ctrl+A, Ctrl+C put the whole text into the X clipboard.
xdotool key ctrl+a
sleep 0.2
xdotool key ctrl+c
sleep 0.5
[ "$(clipboard_text)" = "$(printf 'first line\nsecond line')" ] || fail "clipboard after reopen: '$(clipboard_text)'"

# A code-page-1251 file with Russian letters reaches the clipboard as Unicode.
printf '\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0' >"$cwd/russian.txt"
open_file "$cwd/russian.txt"
wait_for_window_name "$win" "Vedomix Translator - russian.txt"
xdotool key ctrl+a
sleep 0.2
xdotool key ctrl+c
sleep 0.5
[ "$(clipboard_text)" = "Привет, мир" ] || fail "clipboard of the Russian text: '$(clipboard_text)'"

# New on a modified text, answered Cancel: the question comes, nothing changes.
xdotool key ctrl+End
xdotool type --delay 20 "!"
sleep 0.3
xdotool key ctrl+n
box=$(wait_for_window "^Vedomix Translator$") || fail "no save question"
sleep 0.3
xdotool key Escape
wait_for_no_window "^Vedomix Translator$"
sleep 0.3
[ "$(window_name "$win")" = "Vedomix Translator - *russian.txt" ] || fail "caption changed: $(window_name "$win")"
click_in_window "$win" 200 200
xdotool key ctrl+a
sleep 0.2
xdotool key ctrl+c
sleep 0.5
[ "$(clipboard_text)" = "Привет, мир!" ] || fail "text after Cancel: '$(clipboard_text)'"
[ "$(cat "$cwd/russian.txt" | od -An -c)" = "$(printf '\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0' | od -An -c)" ] ||
    fail "the file changed"

# The editor's whole text, as Ctrl+A Ctrl+C copies it.
editor_text() {
    xdotool key ctrl+a
    sleep 0.2
    xdotool key ctrl+c
    sleep 0.5
    clipboard_text
}

# Undo translation after Open does not bring the last document's text into
# the new one: Translate, save, open another file, Ctrl+U.
xdotool key ctrl+t
sleep 0.5
[ "$(editor_text)" = "Privet, mir!" ] || fail "after Translate: '$(editor_text)'"
xdotool key ctrl+s
sleep 0.5
open_file "$cwd/letter.txt"
wait_for_window_name "$win" "Vedomix Translator - letter.txt"
xdotool key ctrl+u
sleep 0.5
[ "$(editor_text)" = "$(printf 'first line\nsecond line')" ] ||
    fail "Ctrl+U after Open changed the new document: '$(editor_text)'"

# Translate is a step of the editor's undo: Ctrl+Z brings the text of the
# file back (unmodified: New asks nothing), Ctrl+Shift+Z the translation.
printf '\xd0\xfb\xe1\xe0' >"$cwd/fish.txt"
open_file "$cwd/fish.txt"
wait_for_window_name "$win" "Vedomix Translator - fish.txt"
xdotool key ctrl+t
sleep 0.5
[ "$(editor_text)" = "Ryba" ] || fail "after Translate: '$(editor_text)'"
xdotool key ctrl+z
sleep 0.3
[ "$(editor_text)" = "Рыба" ] || fail "after Ctrl+Z: '$(editor_text)'"
xdotool key ctrl+shift+z
sleep 0.3
[ "$(editor_text)" = "Ryba" ] || fail "after Ctrl+Shift+Z: '$(editor_text)'"
xdotool key ctrl+z
sleep 0.3
xdotool key ctrl+n
wait_for_window_name "$win" "Vedomix Translator - Безымянный"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended"
echo "PASS"
