# The main window's rough edges, under a window manager as on a desktop:
# the Open dialog's completion list goes with the dialog and the next key
# reaches the text; the font dialog confirmed without a change leaves the
# text as it looked; a font chosen for one text is gone in the next one; a
# list of files on the clipboard is not pasted as text.
set -u
. "$(dirname "$0")/lib.sh"
APP=$1

start_xvfb
start_wm
start_app "$APP"
win=$(wait_for_window "^Vedomix Translator - ") || fail "main window did not appear"
focus_window "$win"
xdotool mousemove --window "$win" 300 300  # no tooltip anywhere
cwd=$E2E_TMP/cwd

# The program's mapped popups (menus, completion lists), one id a line.
app_popups() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && echo "$w"
    done
    return 0
}

# Waits (up to 10 s) until the editor's whole text, as Ctrl+A Ctrl+C copies
# it, is the expected one.
wait_for_text() {
    local i
    for i in $(seq 1 25); do
        xdotool key ctrl+a ctrl+c
        sleep 0.2
        [[ "$(clipboard_text)" == "$1" ]] && return 0
        sleep 0.2
    done
    fail "$2: the editor holds '$(clipboard_text)', expected '$1'"
}

# Opens a file of the current folder by typing its name into the Open dialog
# and pressing Enter while the completion list shows it. Keys can be lost
# while the program settles: Ctrl+O until the dialog shows.
open_by_completion() {
    local i
    for i in 1 2 3 4 5; do
        xdotool key ctrl+o
        sleep 1
        xdotool search --onlyvisible --name "^Открытие файла$" >/dev/null 2>&1 && break
    done
    wait_for_window "^Открытие файла$" >/dev/null || fail "the open dialog did not appear"
    sleep 0.6
    xdotool key ctrl+a  # the dialog keeps the last name
    xdotool type --delay 50 "$1"
    for i in $(seq 1 50); do
        [[ -n "$(app_popups)" ]] && break
        sleep 0.1
    done
    [[ -n "$(app_popups)" ]] || fail "the open dialog showed no completion list for '$1'"
    xdotool key Return
    wait_for_no_window "^Открытие файла$"
}

# The editor's text below its first line, where the caret never is: the
# window's picture cropped to lines 2 and after.
text_picture() {
    import -window "$win" -crop 440x200+6+70 +repage "$1" 2>/dev/null
}

picture_difference() {
    compare -metric AE "$1" "$2" null: 2>&1
}

# Waits (up to 10 s) until the text looks as in the picture (same "same") or
# differs from it (same "differs"); fails otherwise. While the font dialog is
# open the whole text is selected, so the picture differs until the window
# has repainted after the dialog.
wait_for_picture() {
    local expected=$1 same=$2 what=$3 i
    for i in $(seq 1 50); do
        text_picture "$E2E_TMP/now.png"
        if [[ "$(picture_difference "$expected" "$E2E_TMP/now.png")" == 0 ]]; then
            [[ "$same" == same ]] && return 0
        else
            [[ "$same" == differs ]] && return 0
        fi
        sleep 0.2
    done
    cp "$E2E_TMP/now.png" "$E2E_TMP/failed.png"
    fail "$what: the text looks wrong ($(picture_difference "$expected" "$E2E_TMP/now.png") pixels differ)"
}

# Opens the font dialog with its toolbar button and prints its window id.
open_font_dialog() {
    local id
    xdotool mousemove --window "$win" 285 34 click 1  # sbFont
    id=$(wait_for_window "^(Выбор шрифта|Select Font)$") || fail "the font dialog did not open"
    focus_window "$id"
    echo "$id"
}

close_font_dialog() {
    xdotool key Return  # OK
    wait_for_no_window "^(Выбор шрифта|Select Font)$"
    xdotool mousemove --window "$win" 300 300
}

sample=$'\nThe quick brown fox jumps over the lazy dog.\nСъешь же ещё этих мягких французских булок, да выпей чаю.\nЩука, ЁЖ, 0123456789'
printf '%s' "$sample" | iconv -f UTF-8 -t CP1251 >"$cwd/letter.txt"

# --- The Open dialog accepted from its completion list: the list goes with
# the dialog, and the next key goes to the text.
open_by_completion "letter.txt"
wait_for_window_name "$win" "Vedomix Translator - letter.txt"
for i in $(seq 1 25); do
    [[ -z "$(app_popups)" ]] && break
    sleep 0.2
done
[[ -z "$(app_popups)" ]] || fail "the completion list stayed on the screen after the dialog: $(app_popups)"
xdotool type --delay 50 "Q"
wait_for_text "Q$sample" "a key typed after the open dialog"
xdotool key ctrl+s  # saved, so that opening it again asks nothing
for i in $(seq 1 50); do
    [[ "$(head -c 1 "$cwd/letter.txt")" == Q ]] && break
    sleep 0.1
done
[[ "$(head -c 1 "$cwd/letter.txt")" == Q ]] || fail "Ctrl+S did not save the text"

# --- The font dialog opens on the font on screen, in its regular style: OK
# without touching anything changes nothing.
xdotool key ctrl+Home
sleep 0.5
text_picture "$E2E_TMP/plain.png"
wait_for_picture "$E2E_TMP/plain.png" same "the opened text"  # settled
open_font_dialog >/dev/null
close_font_dialog
wait_for_picture "$E2E_TMP/plain.png" same "after OK in the font dialog"

# --- A font chosen for one text stays with that text: opened again, the
# file shows in the editor's own font.
# The style is chosen by keyboard, whatever fonts are installed: the list of
# styles by its access key ("&Начертание"), then the style after the regular
# one the dialog opens on.
open_font_dialog >/dev/null
xdotool key alt+Cyrillic_en
sleep 0.3
xdotool key Down
sleep 0.3
close_font_dialog
wait_for_picture "$E2E_TMP/plain.png" differs "after choosing another style in the font dialog"
open_by_completion "letter.txt"
wait_for_picture "$E2E_TMP/plain.png" same "the text opened after a font was chosen"

# --- A list of files on the clipboard (a file manager's Copy) is no text:
# Ctrl+V pastes nothing. The "Z" typed after it shows when the key has been
# handled.
printf 'file:///tmp/%%D0%%96%%D1%%83%%D0%%BA.txt\r\n' | xclip -selection clipboard -t text/uri-list -i
for i in $(seq 1 100); do
    xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx 'text/uri-list' && break
    sleep 0.05
done
xdotool key ctrl+End ctrl+v
xdotool type --delay 50 "Z"
wait_for_text "Q${sample}Z" "Ctrl+V with a list of files on the clipboard"

echo "PASS"
