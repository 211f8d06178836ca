# Find and replace in the real window, from the keyboard only: Ctrl+H opens
# the bar, the fields are reached by their Alt letters, Replace all changes
# every match at once and one Ctrl+Z in the editor takes all of it back.
set -u
. "$(dirname "$0")/lib.sh"
APP=$(realpath "$1")

start_xvfb
start_wm
docs=$E2E_TMP/docs
mkdir -p "$docs"
printf 'кот и Кот\nкотёнок, КОТ\n' > "$docs/cats.txt"
start_app "$APP" "$docs/cats.txt"
win=$(wait_for_window "^Vedomix Translator - cats.txt\$") || fail "no window for cats.txt"
focus_window "$win"
click_in_window "$win" 200 200

# editor_text: the editor's whole text through the X clipboard.
editor_text() {
    xdotool key ctrl+a ctrl+c
    sleep 0.4
    clipboard_text
}

xdotool key ctrl+h
sleep 0.5
type_checked "кот"
xdotool key alt+Cyrillic_tse  # "Слова целиком"
xdotool key alt+Cyrillic_em   # the replace field
type_checked "пёс"
xdotool key alt+Cyrillic_ve   # "Заменить все"
sleep 0.5
xdotool key Escape            # the bar closes, the editor has the keys again
sleep 0.3
expected=$(printf 'пёс и пёс\nкотёнок, пёс')
for i in $(seq 1 10); do
    [ "$(editor_text)" = "$expected" ] && break
    sleep 0.3
done
[ "$(editor_text)" = "$expected" ] || fail "after Replace all the editor shows '$(editor_text)'"
wait_for_window_name "$win" "Vedomix Translator - *cats.txt"

xdotool key ctrl+Home ctrl+z
sleep 0.4
[ "$(editor_text)" = "$(printf 'кот и Кот\nкотёнок, КОТ')" ] ||
    fail "one Ctrl+Z left '$(editor_text)'"
wait_for_window_name "$win" "Vedomix Translator - cats.txt"
kill "$APP_PID"
wait_for_exit > /dev/null || fail "the program did not end"
echo "PASS"
