# Background mode for real: an X server, trayer as the notification area,
# the program's icon embedded in it, clicked with xdotool; the clipboard is
# the real X clipboard, set and read with xclip.
set -u
. "$(dirname "$0")/lib.sh"
APP=$(realpath "$1")  # start_app changes the current directory
SNI=$(realpath "${VEDOMIX_SNI_HOST:-$(dirname "$APP")/../tests/sni_host}")
# No session bus until the D-Bus part starts one of its own: a desktop's own
# notification host must not take the icon.
NO_BUS="unix:path=/nonexistent/vedomix-test-bus"
export DBUS_SESSION_BUS_ADDRESS=$NO_BUS

ICON=""

# The program's visible windows (the icon included), one id a line.
app_windows() {
    xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | sort -u
}

is_popup() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'
}

# Visible windows of the program other than the icon, with a given kind:
# "popup" (menus) or "window" (dialogs, message boxes, the main window).
other_windows() {
    local kind=$1 w
    for w in $(app_windows); do
        [[ "$w" == "$ICON" ]] && continue
        if is_popup "$w"; then
            [[ "$kind" == popup ]] && echo "$w"
        else
            [[ "$kind" == window ]] && echo "$w"
        fi
    done
}

# xdotool's --all does not combine --pid with --name reliably: filter here.
app_windows_named() {
    local w
    for w in $(app_windows); do
        [[ "$(window_name "$w" 2>/dev/null)" =~ $1 ]] && echo "$w"
    done
    return 0
}

main_window_visible() {
    [[ -n "$(app_windows_named "^Vedomix Translator - ")" ]]
}

start_trayer() {
    trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 24 \
        --SetDockType false --transparent false >"$E2E_TMP/trayer.log" 2>&1 &
    TRAYER_PID=$!
    E2E_PIDS+=("$!")
    local i
    for i in $(seq 1 200); do
        if xdotool search --onlyvisible --classname '^panel$' >/dev/null 2>&1; then
            sleep 0.3
            return 0
        fi
        sleep 0.05
    done
    fail "trayer did not start: $(cat "$E2E_TMP/trayer.log")"
}

# Waits (up to 10 s) for the program's icon to be embedded in the tray and sets ICON.
wait_for_icon() {
    local i w root
    root=$(xwininfo -root | awk '/Window id:/ {print $4}')
    ICON=""
    for i in $(seq 1 200); do
        for w in $(app_windows_named '^Vedomix Translator$'); do
            if ! xwininfo -tree -id "$w" | grep -q "Parent window id: $root"; then
                ICON=$w
                sleep 0.3  # let the embedding settle before the first click
                return 0
            fi
        done
        sleep 0.05
    done
    fail "the icon did not appear in the notification area"
}

icon_present() {
    [[ -n "$ICON" ]] && app_windows | grep -qx "$ICON"
}

# click_icon BUTTON [REPEAT]
click_icon() {
    xdotool mousemove --window "$ICON" 10 10 || fail "cannot reach the icon"
    sleep 0.1
    if [[ ${2:-1} -gt 1 ]]; then
        xdotool click --repeat "$2" --delay 80 "$1"
    else
        xdotool click "$1"
    fi
}

# Waits (up to 10 s) for a window of the given kind and prints its id; with a
# name pattern, only a window so named.
wait_for_other() {
    local kind=$1 pattern=${2:-} i w
    for i in $(seq 1 200); do
        for w in $(other_windows "$kind"); do
            if [[ -z "$pattern" ]] || [[ "$(window_name "$w")" =~ $pattern ]]; then
                echo "$w"
                return 0
            fi
        done
        sleep 0.05
    done
    return 1
}

wait_gone() {
    local id=$1 i
    for i in $(seq 1 200); do
        app_windows | grep -qx "$id" || return 0
        sleep 0.05
    done
    fail "window $id is still there"
}

# Clicks the icon in every way while it must be suspended and checks that
# nothing happened: no main window, no menu, no second box, the clipboard kept.
clicks_do_nothing() {
    local before after clip
    set_clipboard "Жук"
    before=$(app_windows | tr '\n' ' ')
    click_icon 2
    sleep 0.5
    click_icon 1 2
    sleep 0.5
    click_icon 3
    sleep 1
    after=$(app_windows | tr '\n' ' ')
    [[ "$before" == "$after" ]] || fail "$1: a click on the suspended icon opened something ($before -> $after)"
    main_window_visible && fail "$1: a double click on the suspended icon showed the window"
    clip=$(clipboard_text)
    [[ "$clip" == "Жук" ]] || fail "$1: a middle click on the suspended icon translated ('$clip')"
    return 0
}

# Opens the File menu of the main window with the mouse and presses keys in it.
file_menu() {
    local win
    win=$(wait_for_window "^Vedomix Translator - ")
    eval "$(xdotool getwindowgeometry --shell "$win")"
    xdotool mousemove $((X + 20)) $((Y + 10)) click 1
    sleep 0.5
    xdotool key "$@"
}

# Right click on the icon, wait for the menu, press keys in it.
tray_menu() {
    local menu
    click_icon 3
    menu=$(wait_for_other popup) || fail "the tray menu did not open"
    sleep 0.2
    xdotool key "$@"
}

press_in() {
    local id=$1
    shift
    focus_window "$id"
    xdotool key "$@"
}

start_xvfb

# --- Without a notification area: the window stays and says why. -----------
start_app "$APP"
wait_for_window "^Vedomix Translator - " >/dev/null
file_menu Up Up Return  # "&Фоновый режим"
box=$(wait_for_other window '^Vedomix Translator$') || fail "no message without a notification area"
main_window_visible || fail "the window was hidden without an icon"
press_in "$box" Return
wait_gone "$box"
main_window_visible || fail "the window went after the message"
file_menu Up Return  # "В&ыход"
code=$(wait_for_exit) || fail "the program did not end"
[[ "$code" == 0 ]] || fail "exit code $code"

# --- With trayer as the notification area. --------------------------------
start_trayer
start_app "$APP"
wait_for_window "^Vedomix Translator - " >/dev/null

# Background mode from the File menu: the window leaves the screen.
file_menu Up Up Return
wait_for_no_window "^Vedomix Translator - "
wait_for_icon

# Right click with no text on the clipboard (nobody owns it yet): the arrow
# keys pass over greyed items, so two steps down reach "Настройка соответствий...".
tray_menu Down Down Return
dialog=$(wait_for_other window '^Таблица соответствий$') ||
    fail "items 2 and 3 of the tray menu were not greyed without text"
main_window_visible && fail "the window showed"
press_in "$dialog" Escape
wait_gone "$dialog"

# Middle click with no text: the warning, during which the icon does nothing.
click_icon 2
box=$(wait_for_other window '^Vedomix Translator$') || fail "no warning for an empty clipboard"
clicks_do_nothing "the no-text warning"
press_in "$box" Return
wait_gone "$box"

# A list of files on the clipboard (what a file manager's Copy offers) is no
# text: the clipboard items stay greyed, and a middle click warns and leaves
# the list as it was.
uri='file:///tmp/%D0%96%D1%83%D0%BA.txt'
printf '%s\r\n' "$uri" | xclip -selection clipboard -t text/uri-list -i
for i in $(seq 1 100); do
    [[ "$(xclip -o -selection clipboard -t text/uri-list 2>/dev/null)" == "$uri"* ]] && break
    sleep 0.05
done
tray_menu Down Down Return
dialog=$(wait_for_other window '^Таблица соответствий$') ||
    fail "the clipboard items of the tray menu were enabled for a list of files"
press_in "$dialog" Escape
wait_gone "$dialog"
click_icon 2
box=$(wait_for_other window '^Vedomix Translator$') || fail "no warning for a list of files"
press_in "$box" Return
wait_gone "$box"
got=$(xclip -o -selection clipboard -t text/uri-list 2>/dev/null)
[[ "$got" == "$uri"* ]] || fail "a middle click replaced the list of files by '$got'"
main_window_visible && fail "the window showed for a list of files"

# Middle click with text: the transliteration goes back to the clipboard, and
# characters outside code page 1251 come back as they were.
set_clipboard "Щука Жук ∑ 中"
click_icon 2
wait_for_clipboard "Schuka Juk ∑ 中"
sleep 0.3
main_window_visible && fail "the window showed after a middle click"
icon_present || fail "the icon went after a middle click"

# "Параметры..." from the tray menu: the icon is suspended until it closes.
tray_menu Down Down Down Down Down Down Return
dialog=$(wait_for_other window '^Параметры$') || fail "the options dialog did not open from the tray"
clicks_do_nothing "the options dialog"
press_in "$dialog" Escape
wait_gone "$dialog"
click_icon 2
wait_for_clipboard "Juk"

# A double click brings the window back and removes the icon.
click_icon 1 2
win=$(wait_for_window "^Vedomix Translator - ")
for i in $(seq 1 100); do
    icon_present || break
    sleep 0.05
done
icon_present && fail "the icon stayed after the double click"

# "Выход" from the tray menu with a modified text asks the save question,
# which suspends the icon too.
focus_window "$win"
xdotool type --delay 30 "текст"
sleep 0.3
file_menu Up Up Return
wait_for_no_window "^Vedomix Translator - "
wait_for_icon
tray_menu Up Return  # the last item, "Выход"
box=$(wait_for_other window '^Vedomix Translator$') || fail "no save question on leaving from the tray"
clicks_do_nothing "the save question"
press_in "$box" Escape  # Cancel: the program goes on in the tray
wait_gone "$box"
sleep 0.5
[[ -s "$E2E_TMP/app.rc" ]] && fail "the program ended although the question was cancelled"
icon_present || fail "the icon went after the cancelled question"
# The text kept by that Cancel is asked about before a middle click would
# replace it; Cancel again leaves the clipboard as it was.
set_clipboard "Ёж"
click_icon 2
box=$(wait_for_other window '^Vedomix Translator$') || fail "no save question before the middle click"
press_in "$box" Escape
wait_gone "$box"
sleep 0.3
[[ "$(clipboard_text)" == "Ёж" ]] || fail "the cancelled middle click changed the clipboard: $(clipboard_text)"
tray_menu Up Return
box=$(wait_for_other window '^Vedomix Translator$') || fail "no save question the second time"
press_in "$box" Tab Return  # "Нет", the button after "Да"
code=$(wait_for_exit) || fail "the program did not end after answering No"
[[ "$code" == 0 ]] || fail "exit code $code"
[[ -f "$E2E_TMP/config/vedomix/vedomix.cfg" ]] || fail "no settings file written at exit"
[[ ! -e "$E2E_TMP/cwd/vedomix.cfg" ]] || fail "a settings file in the current folder"

# --- A D-Bus StatusNotifierItem host, on a session bus of the test's own. ---
# The host is sni_host: a watcher that reports items as they register, and the
# calls a panel makes on an item and its exported menu. Qt prefers it to the
# XEmbed tray that trayer still offers.
start_bus() {
    start_session_bus "$E2E_TMP"
    E2E_PIDS+=("$BUS_PID")
}

start_watcher() {
    "$SNI" watch >"$E2E_TMP/watcher.log" 2>&1 &
    WATCHER_PID=$!
    E2E_PIDS+=("$!")
    local i
    for i in $(seq 1 200); do
        grep -q '^watching$' "$E2E_TMP/watcher.log" && return 0
        sleep 0.05
    done
    fail "the watcher did not start: $(cat "$E2E_TMP/watcher.log")"
}

stop_watcher() {
    kill "$WATCHER_PID"
    wait "$WATCHER_PID" 2>/dev/null
}

# Waits (up to 10 s) for registration number $1 (from 1) of an item with the
# watcher and sets ITEM to the item's bus name.
wait_for_item() {
    local i
    for i in $(seq 1 200); do
        ITEM=$(grep '^registered ' "$E2E_TMP/watcher.log" | sed -n "$1s/^registered //p")
        [[ -n "$ITEM" ]] && return 0
        sleep 0.05
    done
    fail "the icon did not register with the watcher"
}

# The exported menu as a host reads it when it opens: ID TYPE ENABLED LABEL.
host_menu() {
    "$SNI" menu "$ITEM" || fail "the host cannot read the tray menu"
}

# The host's click on the exported item with this label.
host_click() {
    local id
    id=$(host_menu | awk -F '\t' -v label="$1" '$4 == label { print $1 }')
    [[ -n "$id" ]] || fail "no item '$1' in the exported menu"
    "$SNI" click "$ITEM" "$id" || fail "the host could not choose '$1'"
}

host_call() {
    "$SNI" call "$ITEM" "$1" || fail "the item refused $1"
}

# Every way a host has to start something, while the icon must be suspended.
host_does_nothing() {
    local before after clip
    set_clipboard "Жук"
    before=$(app_windows | tr '\n' ' ')
    # Every item of the menu, greyed or not: none may act.
    host_click "Открыть..."
    host_click "Перевести буфер в окно редактора"
    host_click "Перевести буфер в самого себя"
    host_click "Настройка соответствий..."
    host_click "Параметры..."
    host_click "О программе..."
    host_click "Выход"
    host_call SecondaryActivate
    host_call Activate
    host_call ContextMenu
    sleep 1
    after=$(app_windows | tr '\n' ' ')
    [[ "$before" == "$after" ]] || fail "$1: the suspended icon's host opened something ($before -> $after)"
    main_window_visible && fail "$1: the suspended icon's host showed the window"
    [[ -s "$E2E_TMP/app.rc" ]] && fail "$1: Выход of the suspended icon's menu ended the program"
    clip=$(clipboard_text)
    [[ "$clip" == "Жук" ]] || fail "$1: the suspended icon's host translated ('$clip')"
    return 0
}

start_bus
start_watcher
start_app "$APP"
wait_for_window "^Vedomix Translator - " >/dev/null
file_menu Up Up Return
wait_for_no_window "^Vedomix Translator - "
wait_for_item 1
[[ "$("$SNI" get "$ITEM" Title)" == "Vedomix Translator" ]] || fail "the item has another title"

# With no text on the clipboard (a picture only) the exported menu has the
# eleven items in order, the three clipboard items greyed.
printf 'P' | xclip -selection clipboard -t image/png -i
for i in $(seq 1 200); do
    xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx 'image/png' && break
    sleep 0.05
done
expected=$(printf '%s\n' "standard 1 Открыть..." "standard 0 Перевести буфер в окно редактора" \
    "standard 0 Перевести буфер в самого себя" "standard 0 Обратный перевод буфера обмена" \
    "separator 1 " "standard 1 Настройка соответствий..." \
    "standard 1 Параметры..." "separator 1 " "standard 1 О программе..." "separator 1 " \
    "standard 1 Выход")
menu=$(host_menu | awk -F '\t' '{ print $2 " " $3 " " $4 }')
[[ "$menu" == "$expected" ]] || fail "exported menu without text:
$menu"

# The no-text warning after the host's middle click suspends the host's ways too.
host_call SecondaryActivate
box=$(wait_for_other window '^Vedomix Translator$') || fail "no warning for an empty clipboard"
host_does_nothing "the no-text warning"
press_in "$box" Return
wait_gone "$box"

# With text the clipboard items are enabled when the host opens the menu.
set_clipboard "Щука"
host_menu | awk -F '\t' '$4 ~ /^Перевести буфер/ && $3 != 1 { bad = 1 } END { exit bad }' ||
    fail "the clipboard items stay greyed with text on the clipboard"
host_call SecondaryActivate
wait_for_clipboard "Schuka"
set_clipboard "Жук"
host_click "Перевести буфер в самого себя"
wait_for_clipboard "Juk"
main_window_visible && fail "the window showed after translating the clipboard into itself"

# ContextMenu opens the program's own menu, as a right click does.
host_call ContextMenu
menu=$(wait_for_other popup) || fail "ContextMenu opened no menu"
xdotool key Escape
wait_gone "$menu"

# "Параметры..." from the exported menu: every item is greyed, with a layout
# update (hosts that ignore a change of an item's properties read the menu
# again then), and the host's ways do nothing until it closes; then the items
# come back, with another layout update.
"$SNI" layouts "$ITEM" >"$E2E_TMP/layouts.log" 2>&1 &
E2E_PIDS+=("$!")
LAYOUTS_PID=$!
for i in $(seq 1 200); do
    grep -q '^listening$' "$E2E_TMP/layouts.log" && break
    sleep 0.05
done
layout_updates() { grep -c '^layout ' "$E2E_TMP/layouts.log"; }
wait_for_layout_update() {
    local i
    for i in $(seq 1 200); do
        [[ $(layout_updates) -gt $1 ]] && return 0
        sleep 0.05
    done
    fail "no layout update of the exported menu $2"
}
standard_items() { host_menu | awk -F '\t' '$2 == "standard" { print $3 " " $4 }'; }
set_clipboard "Жук"
updates=$(layout_updates)
host_click "Параметры..."
dialog=$(wait_for_other window '^Параметры$') || fail "the exported 'Параметры...' opened nothing"
wait_for_layout_update "$updates" "when the dialog opened"
live=$(standard_items | grep -v '^0 ')
[[ -z "$live" ]] || fail "items of the exported menu stay enabled while suspended:
$live"
host_does_nothing "the options dialog"
updates=$(layout_updates)
press_in "$dialog" Escape
wait_gone "$dialog"
wait_for_layout_update "$updates" "when the dialog closed"
dead=$(standard_items | grep -v '^1 ')
[[ -z "$dead" ]] || fail "items of the exported menu stay greyed after the dialog:
$dead"
kill "$LAYOUTS_PID"

# Activate, the host's left click, brings the window back and removes the item.
host_call Activate
wait_for_window "^Vedomix Translator - " >/dev/null
for i in $(seq 1 100); do
    "$SNI" get "$ITEM" Title >/dev/null 2>&1 || break
    sleep 0.05
done
"$SNI" get "$ITEM" Title >/dev/null 2>&1 && fail "the item stayed after Activate"

# The host goes while the watcher stays (where another process keeps the
# watcher for the panel): the window comes back.
file_menu Up Up Return
wait_for_no_window "^Vedomix Translator - "
wait_for_item 2
kill -USR1 "$WATCHER_PID"
wait_for_window "^Vedomix Translator - " >/dev/null
stop_watcher
start_watcher

# The watcher leaves the bus (the panel quits) while the window is hidden and
# a box is open from the menu: the window comes back and background mode ends,
# so a new watcher gets no icon.
file_menu Up Up Return
wait_for_no_window "^Vedomix Translator - "
wait_for_item 1
host_click "О программе..."
about=$(wait_for_other window '^О программе') || fail "the exported 'О программе...' opened nothing"
stop_watcher
wait_for_window "^Vedomix Translator - " >/dev/null
press_in "$about" Escape
wait_gone "$about"
start_watcher
sleep 1
grep -q '^registered ' "$E2E_TMP/watcher.log" && fail "the icon came back to a new watcher"
# "В&ыход"; the text that the clipboard translations left may be asked about.
file_menu Up Return
for i in $(seq 1 100); do
    [[ -s "$E2E_TMP/app.rc" ]] && break
    box=$(app_windows_named '^Vedomix Translator$')
    if [[ -n "$box" ]]; then
        press_in "$box" Tab Return  # "Нет"
        break
    fi
    sleep 0.1
done
code=$(wait_for_exit) || fail "the program did not end"
[[ "$code" == 0 ]] || fail "exit code $code"

# --- The XEmbed tray goes away while the window is hidden. ---------------------
export DBUS_SESSION_BUS_ADDRESS=$NO_BUS
start_app "$APP"
wait_for_window "^Vedomix Translator - " >/dev/null
file_menu Up Up Return
wait_for_no_window "^Vedomix Translator - "
wait_for_icon
kill "$TRAYER_PID"
wait_for_window "^Vedomix Translator - " >/dev/null
# Background mode has ended: a new tray gets no icon until it is asked for.
start_trayer
sleep 1
[[ -n "$(app_windows_named '^Vedomix Translator$')" ]] && fail "the icon came back by itself"
file_menu Up Up Return
wait_for_no_window "^Vedomix Translator - "
wait_for_icon
click_icon 1 2
wait_for_window "^Vedomix Translator - " >/dev/null
file_menu Up Return
code=$(wait_for_exit) || fail "the program did not end"
[[ "$code" == 0 ]] || fail "exit code $code"
echo "PASS"
