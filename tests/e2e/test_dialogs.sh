# The program's own dialogs in a real X window, each opened by its shortcut:
# the table dialog (an edited cell taken over by OK, an edit dropped by Esc),
# the options dialog (the in-memory method leaves the temporary files alone)
# and the About box (its address can be copied; Enter closes it).
set -u
. "$(dirname "$0")/lib.sh"
APP=$1

start_xvfb
start_app "$APP"
win=$(wait_for_window "^Vedomix Translator - ") || fail "main window did not appear"
focus_window "$win"
warm_up_editor "$win"

# Opens a dialog with a key and gives it the focus; prints its window id.
open_dialog() {
    local keys=$1 title=$2 id
    focus_window "$win"
    xdotool key $keys
    id=$(wait_for_window "$title") || fail "no window '$title' after $keys"
    focus_window "$id"
    echo "$id"
}

# Replaces the editor's text, translates it, and prints the result. The text
# comes through the clipboard: xdotool types Cyrillic by remapping a key for
# each letter, and under load the program can miss a letter of it.
translate() {
    focus_window "$win"
    printf '%s' "$1" | xclip -selection clipboard -i
    for i in $(seq 1 100); do
        [ "$(clipboard_text)" = "$1" ] && break
        sleep 0.05
    done
    xdotool key ctrl+a ctrl+v
    sleep 0.3
    xdotool key ctrl+t
    sleep 0.5
    xdotool key ctrl+a ctrl+c
    sleep 0.3
    clipboard_text
}

# Moves from the first cell (Ё, capital) to the capital cell of Щ, column 26.
to_shch_column() {
    local i
    for i in $(seq 1 26); do
        xdotool key Right
    done
}

# --- The table dialog: type into the capital cell of Щ, Enter ends the cell,
# Enter again is OK. The small cell below follows in lower case.
open_dialog ctrl+e "^Таблица соответствий$" >/dev/null
to_shch_column
xdotool type --delay 30 "Q"
xdotool key Return
sleep 0.2
xdotool key Return
wait_for_no_window "^Таблица соответствий$" || fail "the table dialog did not close on Enter"
got=$(translate "Щищ")
[ "$got" = "Qiq" ] || fail "edited table: got '$got'"

# The same edit dropped by Esc (the first ends the cell editor, the second the dialog).
open_dialog ctrl+e "^Таблица соответствий$" >/dev/null
to_shch_column
xdotool type --delay 30 "Z"
xdotool key Escape
sleep 0.2
xdotool key Escape
wait_for_no_window "^Таблица соответствий$" || fail "the table dialog did not close on Esc"
got=$(translate "Щищ")
[ "$got" = "Qiq" ] || fail "cancelled table dialog changed the table: got '$got'"

# --- The options dialog: Down selects the in-memory method, Enter is OK.
tempout=$(ls -d "$XDG_RUNTIME_DIR"/vedomix-*/tempout.vdx 2>/dev/null | head -n 1)
[ -n "$tempout" ] || fail "the temp-file method left no tempout.vdx"
before=$(od -An -tx1 "$tempout")
open_dialog F3 "^Параметры$" >/dev/null
xdotool key Down
sleep 0.2
xdotool key Return
wait_for_no_window "^Параметры$" || fail "the options dialog did not close on Enter"
got=$(translate "Жук")
[ "$got" = "Juk" ] || fail "in-memory translation: got '$got'"
[ "$(od -An -tx1 "$tempout")" = "$before" ] || fail "the in-memory method wrote the temporary file"

# --- The About box (this build has no home page, so it shows no address):
# Enter closes it.
open_dialog F1 "^О программе$" >/dev/null
sleep 0.2
xdotool key Return
wait_for_no_window "^О программе$" || fail "the About box did not close on Enter"
got=$(translate "Жук")
[ "$got" = "Juk" ] || fail "after the About box: got '$got'"
echo "PASS"
