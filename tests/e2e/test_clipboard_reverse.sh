# "vedomix --translate-clipboard --reverse" and "--translate-selection
# --reverse" on a real X server: informal Latin read back into Russian when
# the settings name a table, the system's own way back when they name one that
# has it, alone and through the running program, which leaves its editor alone.
set -u
. "$(dirname "$0")/lib.sh"
APP=$(realpath "$1")

# --reverse belongs to the clipboard commands; it needs no display to say so.
err=$(DISPLAY= "$APP" --reverse 2>&1)
[[ $? -eq 2 && "$err" == *"--reverse goes with --translate-clipboard"* ]] ||
    fail "--reverse alone: '$err'"

start_command_session
SETTINGS="$XDG_CONFIG_HOME/vedomix/vedomix.cfg"
mkdir -p "$(dirname "$SETTINGS")"
printf '\001Default Assignment' >"$SETTINGS"

LATIN="Privet, kak dela? Chto delaesh'? Skin' ssylku na https://example.org s iPhone"
RUSSIAN="Привет, как дела? Что делаешь? Скинь ссылку на https://example.org с iPhone"

# The command holds the clipboard until another program takes it over.
take_clipboard() {
    printf 'taken' | xclip -selection clipboard -i
    [[ "$(command_status "$1")" == 0 ]] || fail "$1: $(cat "$E2E_TMP/$1.err")"
}

# --- Without the program --------------------------------------------------------

set_clipboard "$LATIN"
start_command alone --translate-clipboard --reverse
wait_for_clipboard "$RUSSIAN"
take_clipboard alone

# The selection: its reading goes to the clipboard, the selection stays.
set_selection primary "Zavtra budu v Moskve"
start_command alone-sel --translate-selection --reverse
wait_for_clipboard "Завтра буду в Москве"
[[ "$(xclip -o -selection primary)" == "Zavtra budu v Moskve" ]] || fail "the selection changed"
take_clipboard alone-sel

# A system with a way back of its own reads its own Latin back, exactly.
printf '\001gost-779-alt' >"$SETTINGS"
set_clipboard 'S``esh` zhe eshhyo e`tix bulok'
start_command system --translate-clipboard --reverse
wait_for_clipboard "Съешь же ещё этих булок"
take_clipboard system
printf '\001Default Assignment' >"$SETTINGS"

# --- With the program running -----------------------------------------------------

start_app "$APP"
win=$(wait_for_window "^Vedomix Translator - ")
wait_for_file "$SOCKET" || fail "the program does not listen on $SOCKET"
warm_up_editor "$win"
xdotool type --delay 30 "abc"

set_clipboard "$LATIN"
start_command running --translate-clipboard --reverse
[[ "$(command_status running)" == 0 ]] ||
    fail "with the program running: $(cat "$E2E_TMP/running.err")"
wait_for_clipboard "$RUSSIAN"
# Forward still means forward.
set_clipboard "Жук"
start_command running-forward --translate-clipboard
[[ "$(command_status running-forward)" == 0 ]] || fail "--translate-clipboard to the program failed"
wait_for_clipboard "Juk"

# The editor kept its text.
click_in_window "$win" 200 200
xdotool key ctrl+a ctrl+c
wait_for_clipboard "abc"

echo "PASS"
