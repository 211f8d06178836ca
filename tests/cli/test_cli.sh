#!/bin/bash
# The batch filter: its options and errors as a table of cases, streaming
# across read boundaries, and bounded memory on a 1 GB pipe.
# Usage: test_cli.sh PATH-TO-vedomix-translit [--no-big]
set -u
FILTER=$(realpath "${1:?path to vedomix-translit}")
BIG=1
[ "${2:-}" = "--no-big" ] && BIG=0
SOURCE_DIR=${VEDOMIX_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}

# Most cases are written in code page 1251, the filter's encoding under the
# C locale; the cases of the locale itself set LANG and LC_ALL of their own.
unset LC_ALL LC_CTYPE
export LANG=C

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Code page 1251 from UTF-8 text given with printf escapes.
cp1251() { printf "$1" | iconv -f UTF-8 -t CP1251; }

# run_case NAME RC STDIN-FILE EXPECTED-STDOUT-FILE STDERR-PATTERN -- ARGS...
# Runs the filter and compares the exit code, standard output (exactly) and
# standard error (an extended regular expression; "" means it must be empty).
run_case() {
    local name=$1 rc=$2 input=$3 expected=$4 errpat=$5
    shift 6
    "$FILTER" "$@" < "$input" > out.bin 2> err.txt
    local got=$?
    [ "$got" = "$rc" ] || fail "$name: exit code $got, expected $rc ($(cat err.txt))"
    cmp -s out.bin "$expected" || fail "$name: output differs: $(od -An -c out.bin | head -3)"
    if [ -z "$errpat" ]; then
        [ -s err.txt ] && fail "$name: unexpected message: $(cat err.txt)"
    else
        grep -Eq "$errpat" err.txt || fail "$name: message '$(cat err.txt)' does not match /$errpat/"
    fi
}

# --- Fixtures ------------------------------------------------------------
: > empty
cp1251 'Щука Объём ЖЁЛТЫЙ\n' > russian
printf "Schuka Ob'yom JYoLTYY\n" > russian.default
cp1251 'Жук\n' > beetle
printf '>|<yK\n' > beetle.lookalike
# Bytes that are not letters pass as they are: controls, CR, Ctrl-Z, a byte 0,
# and 0x80..0xBF apart from Ё (0xA8) and ё (0xB8): «, », №, і, Ї, Є, Ґ, 0x98.
printf 'a\r\nb\x1a\x00c\t\xab\xbb\xb9\xb3\xaf\xaa\xa5\x98\x80\xbf' > others
cp others others.expected
# A table file that reaches only Ё, ё and А: every other letter vanishes, as
# it does in the window when the same file is its table.
printf '; three entries\r\n1 Yo yo A\r\n' > short.vtb
cp1251 'ЁёАБв!\n' > short.input
printf 'YoyoA!\n' > short.expected
printf 'Жук \xf0\x9f\x98\x80 \xc3\xbc\n' > mixed.utf8
printf 'Juk \xf0\x9f\x98\x80 \xc3\xbc\n' > mixed.translated.utf8
printf 'Juk ? ?\n' > mixed.translated.cp1251
printf 'Juk\n' > beetle.default
cp1251 'Жук «№»\n' > quoted.cp1251
printf 'Juk «№»\n' > quoted.utf8
mkdir folder.vtb
# Informal Latin: the word-level reader, addresses and brands kept.
printf "Privet, 4to delaesh'? Kupil iPhone, smotri https://example.org\n" > informal.latin
printf 'Привет, что делаешь? Купил iPhone, смотри https://example.org\n' > informal.utf8
iconv -f UTF-8 -t CP1251 informal.utf8 > informal.cp1251
cat informal.utf8 informal.utf8 > informal.twice
printf 'Privet \xf0\x9f\x98\x80\n' > informal.emoji
cp1251 'Привет ?\n' > informal.emoji.cp1251
# Cyrillic passes the reader as it is; a block of its reads with no white
# space in it ends where a character does (the "a" puts the letters' bytes
# off the even places).
perl -CS -e 'print "a", "\x{436}" x 100000, " privet"' > informal.noblank
perl -CS -e 'print "a", "\x{436}" x 100000, " \x{43f}\x{440}\x{438}\x{432}\x{435}\x{442}"' > informal.noblank.utf8
# Tables by name: NAME.vtb in the user's table folder.
export XDG_DATA_HOME=$WORK/data XDG_CONFIG_HOME=$WORK/config
mkdir -p data/vedomix/tables
cp short.vtb data/vedomix/tables/mine.vtb

# --- The table of cases ----------------------------------------------------
#        name                      rc  stdin        expected stdout          stderr pattern
run_case "default table"           0   russian      russian.default          "" --
run_case "default by name"         0   russian      russian.default          "" -- -t "Default Assignment"
run_case "look-alike table"        0   beetle       beetle.lookalike         "" -- -t "Pycckue bykBbI"
run_case "long option with ="      0   beetle       beetle.lookalike         "" -- "--table=Pycckue bykBbI"
run_case "non-letters pass"        1   others       others.expected          "6 Cyrillic letter.*untranslated" --
run_case "empty input"             0   empty        empty                    "" --
run_case "table file from empty"   0   short.input  short.expected           "" -- -t short.vtb
run_case "utf-8 both ways keeps"   0   mixed.utf8   mixed.translated.utf8    "" -- --from-utf8 --to-utf8
run_case "utf-8 in, 1251 out"      1   mixed.utf8   mixed.translated.cp1251  "2 character.*--to-utf8" -- --from-utf8
run_case "1251 in, utf-8 out"      0   quoted.cp1251 quoted.utf8            "" -- --to-utf8
run_case "missing file"            2   russian      empty                    "cannot open file 'nofile'.*No such file" -- nofile
run_case "missing after good one"  2   russian      empty                    "cannot open file 'nofile'" -- russian nofile
run_case "folder as input"         2   russian      empty                    "cannot open file '\\.'.*directory" -- .
run_case "table by name"           0   short.input  short.expected           "" -- -t mine
run_case "table by name.vtb"       0   short.input  short.expected           "" -- --table=mine.vtb
run_case "unknown table name"      2   russian      empty                    "cannot read table file 'nosuch'" -- -t nosuch
run_case "missing table file"      2   russian      empty                    "cannot read table file 'no.vtb'.*No such file" -- -t no.vtb
run_case "folder as table"         2   russian      empty                    "cannot read table file 'folder.vtb'.*directory" -- -t folder.vtb
run_case "misspelt table name"     2   russian      empty                    "cannot read table file 'default assignment'" -- -t "default assignment"
run_case "unknown option"          2   russian      empty                    "unknown option --bogus" -- --bogus
run_case "option without value"    2   russian      empty                    "option -t needs a value" -- -t
run_case "empty output name"       2   russian      empty                    "output file name is empty" -- --output=

# --- Systems: context rules, whole-word capitals, the way back ----------------
printf 'ЩУКА Щеглова Юлия, Щ.\n' > icao.utf8
printf 'SHCHUKA Shcheglova Iuliia, Shch.\n' > icao.expected
cp1251 'Цирк, цех, царь\n' > circus.cp1251
printf 'Cirk, cex, czar`\n' > circus.expected
cp1251 'ЩУКА Щука\n' > pike.cp1251
printf 'SCHUKA Schuka\n' > pike.caps
printf "Їжак з'їв ґудзик\n" > hedgehog.utf8
printf 'Yizhak ziv gudzyk\n' > hedgehog.uk
printf 'Їzhak z'"'"'їv ґudzik\n' > hedgehog.icao
printf 'Ûliâ Ŝeglova\n' > yulia.latin
printf 'Юлия Щеглова\n' > yulia.utf8
printf 'Ljubljana\n' > ljubljana.latin
printf 'Љубљана\n' > ljubljana.utf8
printf 'Debian GNU/Linux, xerox\n' > debian.latin
printf 'Дебиан ГНУ/Линуx, xероx\n' > debian.back
# A table whose entry writes a letter no table has: that letter is no left-over.
printf '; yi\n1 \xaf\n' > yi.vtb
cp1251 'Ё\n' > yo.cp1251
printf '\xaf\n' > yo.yi
#        name                      rc  stdin        expected stdout          stderr pattern
run_case "entry writes Ї"          0   yo.cp1251    yo.yi                    "" -- -t yi.vtb
run_case "system by name"          0   icao.utf8    icao.expected            "" -- -t icao-doc-9303 --from-utf8 --to-utf8
run_case "system, 1251 in"         0   circus.cp1251 circus.expected         "" -- --table=gost-779-alt --to-utf8
run_case "--caps on a table"       0   pike.cp1251  pike.caps                "" -- --caps
run_case "another language"        0   hedgehog.utf8 hedgehog.uk             "" -- -t uk --from-utf8 --to-utf8
run_case "letters left over"       1   hedgehog.utf8 hedgehog.icao           "3 Cyrillic letter.*untranslated" -- -t icao-doc-9303 --from-utf8 --to-utf8
run_case "reverse, exact"          0   yulia.latin  yulia.utf8               "" -- --reverse -t gost-779 --from-utf8 --to-utf8
run_case "reverse, longest match"  0   ljubljana.latin ljubljana.utf8        "" -- --reverse -t sr --from-utf8 --to-utf8
run_case "reverse, Latin left over" 1  debian.latin debian.back              "3 Latin letter.*no reading" -- --reverse -t gost-779 --from-utf8 --to-utf8
run_case "reverse, not allowed"    2   yulia.latin  empty                    "icao-doc-9303.*cannot be reversed" -- --reverse -t icao-doc-9303
run_case "reverse needs a system"  2   yulia.latin  empty                    "needs a transliteration system" -- --reverse -t "Default Assignment"
run_case "reverse, informal utf-8" 0   informal.latin informal.utf8          "" -- --reverse --from-utf8 --to-utf8
run_case "reverse, informal 1251"  0   informal.latin informal.cp1251        "" -- --reverse
run_case "reverse, informal files" 0   empty        informal.twice           "" -- --reverse --from-utf8 --to-utf8 informal.latin informal.latin
run_case "reverse, informal no file" 2 empty        empty                    "cannot open file 'nofile'.*No such file" -- --reverse nofile
run_case "reverse, informal folder" 2 empty        empty                    "cannot open file '\\.'.*directory" -- --reverse .
run_case "reverse, informal lacks"  1  informal.emoji informal.emoji.cp1251 "warning: 1 character\\(s\\) that code page 1251 lacks" -- --reverse --from-utf8
run_case "reverse, informal no blank" 0 informal.noblank informal.noblank.utf8 "" -- --reverse --from-utf8 --to-utf8
VEDOMIX_INFORMAL_DATA=$WORK/empty run_case "reverse, informal no data" 2 informal.latin empty "informal reader's data" -- --reverse
"$FILTER" --list > list.txt 2>&1 || fail "--list: exit code $?"
for line in '^  Default Assignment +- +built in' '^  Pycckue bykBbI ' '^  mine +- +.*mine\.vtb: three entries' \
    '^  gost-779 +exact +GOST 7\.79-2000 system A' '^  gost-779-alt +exact ' '^  icao-doc-9303 +- +ICAO' \
    '^  sr +longest ' '^  uz +'; do
    grep -Eq "$line" list.txt || fail "--list: no line like /$line/"
done
[ "$(grep -Ec '^  [a-z0-9-]+ +(exact|longest|-) ' list.txt)" = 34 ] || fail "--list: not 33 systems and 1 named table"
# A long text through a pipe: the pieces the filter reads are cut between
# words, so the result is the same as for the whole file.
perl -e 'srand(3); my @w = ("ЩУКА", "Щука", "съел", "ЕЛЬ", "ый", "Ростов-Егорьевск", "—", "\n", "Ё.");
         binmode STDOUT, ":raw"; print join(" ", map { $w[int(rand(@w))] } 1 .. 400000)' > words.utf8
"$FILTER" -t wikipedia --from-utf8 --to-utf8 words.utf8 > words.file || fail "system on a file: exit code $?"
cat words.utf8 | "$FILTER" -t wikipedia --from-utf8 --to-utf8 > words.pipe || fail "system on a pipe: exit code $?"
cmp -s words.file words.pipe || fail "system: a pipe and a file differ"
grep -q 'SHCHUKA Shchuka' words.file && ! grep -q 'ShchUKA' words.file || fail "system: capitals lost over a long text"
for system in gost-779 gost-779-alt; do
    "$FILTER" -t $system --from-utf8 --to-utf8 words.utf8 | "$FILTER" --reverse -t $system --from-utf8 --to-utf8 > words.back &&
        cmp -s words.back words.utf8 || fail "$system: the way back does not give the text"
done

# --- Systems over many chunks: where a piece ends changes nothing ------------
# Each input repeats one unit past several slices of the filter (512 KiB), so
# its translation is the unit's translation repeated; the unit is translated
# alone, small enough for one piece. A unit of words joined by no-break spaces
# leaves no ASCII place to cut; one of long words keeps many bytes of a word
# from one read to the next.
# chunks NAME UNIT-FILE COUNT EXPECTED-RC -- ARGS: the file itself, the file
# through a pipe in reads of 50000 bytes, and standard input from the file
# must each give the unit's translation COUNT times.
repeat() { perl -e 'local $/; binmode STDIN; binmode STDOUT; print scalar(<STDIN>) x $ARGV[0]' "$1"; }
chunks() {
    local name=$1 unit=$2 count=$3 rc=$4
    shift 5
    "$FILTER" "$@" "$unit" > chunk.unit 2> /dev/null
    repeat "$count" < "$unit" > chunk.in
    repeat "$count" < chunk.unit > chunk.expected
    local how got
    for how in file pipe redirect; do
        case $how in
            file) "$FILTER" "$@" chunk.in > chunk.out 2> chunk.err ;;
            pipe) dd if=chunk.in bs=50000 status=none | "$FILTER" "$@" > chunk.out 2> chunk.err ;;
            redirect) "$FILTER" "$@" < chunk.in > chunk.out 2> chunk.err ;;
        esac
        got=$?
        [ $got = "$rc" ] && cmp -s chunk.out chunk.expected ||
            fail "$name ($how): exit $got, $(cmp chunk.out chunk.expected 2>&1 | head -1) $(head -c 300 chunk.err)"
    done
}
cp1251 'Щукаааааааааа Цирковоеееее, ' > long.cp1251
printf 'ЩУКА\xc2\xa0ЦИРК\xc2\xa0Щука\xc2\xa0ёж\xc2\xa0' > nbsp.utf8
cp1251 'ЩУКА\xc2\xa0ЦИРК\xc2\xa0Щука\xc2\xa0ёж\xc2\xa0' > nbsp.cp1251
printf 'Ulya Shchuka, Yozh i Tcirk. ' > latin.utf8
chunks "system, 1251 file"        long.cp1251 80000 0 -- -t icao-doc-9303 --to-utf8
chunks "--caps, 1251 both ways"   long.cp1251 80000 0 -- --caps --from=cp1251 --to=cp1251
chunks "system, no-break spaces"  nbsp.utf8   60000 0 -- -t bgn-pcgn --from-utf8 --to-utf8
chunks "exact, no-break spaces"   nbsp.utf8   60000 0 -- -t gost-779-alt --from-utf8 --to-utf8
chunks "1251, no-break spaces"    nbsp.cp1251 100000 0 -- -t gost-779-alt --to-utf8
chunks "reverse on a file"        latin.utf8  60000 0 -- --reverse -t gost-779 --from-utf8 --to-utf8
chunks "system, 1251 both ways"   long.cp1251 80000 0 -- -t icao-doc-9303 --from=cp1251 --to=cp1251
chunks "exact, UTF-8 into 1251"   nbsp.utf8   60000 1 -- -t gost-779 --from-utf8 --to=cp1251
chunks "reverse into 1251"        latin.utf8  60000 0 -- --reverse -t gost-779 --from-utf8 --to=cp1251
chunks "table, UTF-8 into 1251"   nbsp.utf8   60000 0 -- --from-utf8 --to=cp1251
# A word longer than the look-back of a read waits whole for the rest of it,
# however the pipe's writes fall: here the last letter comes a moment later.
for system in icao-doc-9303 gost-779; do
    perl -Mutf8 -CS -e 'print "ЩУКА ", "Ж" x 2000, "Ж\n"' > longword.utf8
    "$FILTER" -t $system --from-utf8 --to-utf8 longword.utf8 > longword.expected
    { head -c -3 longword.utf8; sleep 0.3; tail -c 3 longword.utf8; } |
        "$FILTER" -t $system --from-utf8 --to-utf8 > longword.out
    cmp -s longword.out longword.expected ||
        fail "$system: a long word written in two parts: $(tail -c 40 longword.out | od -An -c | head -2)"
done
# What code page 1251 lacks is counted in every slice, on a file and on a pipe.
"$FILTER" -t gost-779 --from-utf8 --to=cp1251 nbsp.utf8 2> chunk.err > /dev/null
unit=$(grep -Eo '[0-9]+ character' chunk.err | grep -Eo '[0-9]+')
repeat 60000 < nbsp.utf8 > chunk.in
for how in file pipe; do
    if [ $how = file ]; then
        "$FILTER" -t gost-779 --from-utf8 --to=cp1251 chunk.in 2> chunk.err > /dev/null
    else
        cat chunk.in | "$FILTER" -t gost-779 --from-utf8 --to=cp1251 2> chunk.err > /dev/null
    fi
    grep -q "warning: $((unit * 60000)) character(s) that code page 1251 lacks" chunk.err ||
        fail "substitutions over many slices ($how, $unit a unit): $(cat chunk.err)"
done
# The last word of a file, with no line end after it, across the end of the
# first slice: the end of the input ends the word.
for word in 'ЩУКАЩУКАщ' 'Отсюда'; do
    for system in gost-779-alt gost-779; do
        printf '%s' "$word" > tail.word
        "$FILTER" -t $system --from-utf8 --to-utf8 tail.word > tail.expected.word
        { head -c $((524288 - 4)) /dev/zero | tr '\0' ' '; cat tail.word; } > tail.in
        { head -c $((524288 - 4)) /dev/zero | tr '\0' ' '; cat tail.expected.word; } > tail.expected
        for how in file pipe; do
            if [ $how = file ]; then
                "$FILTER" -t $system --from-utf8 --to-utf8 tail.in > tail.out
            else
                cat tail.in | "$FILTER" -t $system --from-utf8 --to-utf8 > tail.out
            fi
            cmp -s tail.out tail.expected ||
                fail "$system: the last word '$word' across a slice ($how): $(tail -c 40 tail.out)"
        done
    done
done

# A word of thousands of letters across the end of the first slice goes
# whole into one piece, on a file (on the processors there are, and on one)
# and on a pipe: all its letters are capitals but the last, so a part of it
# alone would read as a word in capitals, and each slice ends before an "Е",
# where a word would start with "YE".
perl -Mutf8 -CS -e 'print "ЩЕ" x 1500, "ще\n"' > across.word
cpu=$(taskset -pc $$ 2>/dev/null | sed 's/.*: *//; s/[-,].*//')
for args in "--caps --to-utf8" "-t wikipedia --to-utf8" "-t gost-779-alt --to-utf8" \
    "-t gost-779-alt --to=cp1251"; do
    # shellcheck disable=SC2086
    "$FILTER" $args --from-utf8 across.word > across.expected.word 2> /dev/null
    { head -c $((524288 - 2998)) /dev/zero | tr '\0' ' '; cat across.word; } > across.in
    { head -c $((524288 - 2998)) /dev/zero | tr '\0' ' '; cat across.expected.word; } > across.expected
    for how in file one pipe; do
        # shellcheck disable=SC2086
        case $how in
            file) "$FILTER" $args --from-utf8 across.in > across.out 2> /dev/null ;;
            one) [ -n "$cpu" ] || continue
                taskset -c "$cpu" "$FILTER" $args --from-utf8 across.in > across.out 2> /dev/null ;;
            pipe) cat across.in | "$FILTER" $args --from-utf8 > across.out 2> /dev/null ;;
        esac
        cmp -s across.out across.expected ||
            fail "$args: a long word across a slice ($how): $(cmp across.out across.expected 2>&1 | head -1)"
    done
done

# --list reads only the start of a table file: a huge one (sparse here) costs
# neither time nor memory, and gives no title.
mkdir -p data2/vedomix/tables
cp short.vtb data2/vedomix/tables/small.vtb
# The same list without the huge file is the measure (a sanitizer build
# takes far more memory than a release one); reading the file whole would
# add its 300 MB.
XDG_DATA_HOME=$WORK/data2 timeout 20 /usr/bin/time -f '%M' -o list0.rss "$FILTER" --list > /dev/null 2>&1
truncate -s 300M data2/vedomix/tables/huge.vtb
XDG_DATA_HOME=$WORK/data2 timeout 20 /usr/bin/time -f '%M' -o list.rss "$FILTER" --list > list2.txt 2>&1 ||
    fail "--list with a huge table file: exit $?"
[ "$(tail -1 list.rss)" -lt $(( $(tail -1 list0.rss) + 20480 )) ] ||
    fail "--list read a huge table file: $(tail -1 list.rss) KB against $(tail -1 list0.rss) KB without it"
grep -Eq '^  small +- +.*small\.vtb: three entries' list2.txt && grep -Eq '^  huge +- +[^:]*huge\.vtb$' list2.txt ||
    fail "--list with a huge table file: $(grep -E 'huge|small' list2.txt)"
rm -rf data2

# A name without "/" is a system or a table of the table folders first; a
# file of that name in the current folder counts after them, and only when
# it is the user's own ("./NAME" reads it whoever owns it).
printf 'Щука\n' > pike.utf8
printf 'Shchuka\n' > pike.icao
cp short.input ./icao-doc-9303
LANG=C.UTF-8 run_case "a system before a file" 0 pike.utf8 pike.icao "" -- -t icao-doc-9303
rm icao-doc-9303
if [ "$(id -u)" = 0 ] && id nobody > /dev/null 2>&1; then
    mkdir shared && chmod 1777 shared && cd shared || exit 1
    cp ../short.vtb planted && chown nobody planted
    run_case "another user's file"  2 ../short.input ../empty "'planted': it belongs to another user.*'\./planted'" -- -t planted
    run_case "another user's ./file" 0 ../short.input ../short.expected "" -- -t ./planted
    cd .. && rm -r shared
fi

# An input that is the file standard output goes to: refused before anything
# is written (the file-size limit only bounds a filter that would not stop).
printf 'Жук\n' > grow
(ulimit -f 2048; timeout 10 "$FILTER" --from-utf8 grow >> grow 2> err.txt; echo $? > grow.rc)
[ "$(cat grow.rc)" = 2 ] && grep -q "'grow': the input is the output file" err.txt && [ "$(cat grow)" = Жук ] ||
    fail "input that is the output: exit $(cat grow.rc), $(head -c 200 err.txt), $(stat -c %s grow) bytes"
(ulimit -f 2048; timeout 10 "$FILTER" --from-utf8 - < grow >> grow 2> err.txt; echo $? > grow.rc)
[ "$(cat grow.rc)" = 2 ] && grep -q "standard input.*the input is the output file" err.txt ||
    fail "standard input that is the output: exit $(cat grow.rc), $(head -c 200 err.txt)"
"$FILTER" --from-utf8 -o grow grow && [ "$(cat grow)" = Juk ] || fail "-o onto its own input, UTF-8"
# The informal reader takes its inputs as every other rule does.
printf 'privet\n' > grow
(ulimit -f 2048; timeout 10 "$FILTER" --reverse grow >> grow 2> err.txt; echo $? > grow.rc)
[ "$(cat grow.rc)" = 2 ] && grep -q "'grow': the input is the output file" err.txt && [ "$(cat grow)" = privet ] ||
    fail "informal, input that is the output: exit $(cat grow.rc), $(head -c 200 err.txt), $(stat -c %s grow) bytes"
rm -f grow grow.rc

# --- The locale decides the encoding; --encoding, --from and --to ----------------
printf 'Щука и ёж\n' > fish.utf8
printf 'Schuka i yoj\n' > fish.latin
cp1251 'Щука и ёж\n' > fish.cp1251
printf '\x99\xe3\xaa\xa0 \xa8 \xf1\xa6\n' > fish.cp866
printf 'ok \xd9\xf3 \xea\n' > bad.utf8              # 1251 bytes where UTF-8 is expected
printf 'ok \xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd\n' > bad.replaced
printf 'ok ?? ?\n' > bad.cp1251
LANG=C.UTF-8 run_case "UTF-8 locale reads UTF-8"   0 fish.utf8   fish.latin   "" --
LANG=C       run_case "C locale reads 1251"        0 fish.cp1251 fish.latin   "" --
# UTF-8 read by the C locale's code page: said so, in place of the letters
# left over that it makes, with the same exit status.
"$FILTER" --from=cp1251 < fish.utf8 > fish.mojibake 2> /dev/null
looks="the input looks like UTF-8; the locale's encoding is ASCII: use --from=utf-8 or a UTF-8 locale"
LANG=C       run_case "UTF-8 under the C locale"   1 fish.utf8   fish.mojibake "$looks" --
LANG=C       run_case "UTF-8 named as 1251"        1 fish.utf8   fish.mojibake "left untranslated" -- --from=cp1251
cat fish.utf8 | LANG=C "$FILTER" 2> err.txt > /dev/null
[ $? = 1 ] && [ "$(cat err.txt)" = "vedomix-translit: warning: $looks" ] ||
    fail "UTF-8 under the C locale, through a pipe: $(cat err.txt)"
LANG=C.UTF-8 LC_ALL=C run_case "LC_ALL wins"       0 fish.cp1251 fish.latin   "" --
LANG=C.UTF-8 run_case "invalid UTF-8 counted"      1 bad.utf8    bad.replaced "3 invalid UTF-8 sequence" --
LANG=C       run_case "invalid UTF-8 into 1251"    1 bad.utf8    bad.cp1251   "3 invalid UTF-8 sequence" -- --from=utf-8
LANG=C.UTF-8 run_case "--encoding=cp1251"          0 fish.cp1251 fish.latin   "" -- --encoding=cp1251
LANG=C       run_case "--encoding utf-8"           0 fish.utf8   fish.latin   "" -- --encoding utf-8
LANG=C       run_case "--from=cp866 --to=utf-8"    0 fish.cp866  fish.latin   "" -- --from=cp866 --to=UTF-8
LANG=C.UTF-8 run_case "--from=cp1251 alone"        0 fish.cp1251 fish.latin   "" -- --from=cp1251
LANG=C.UTF-8 run_case "--from-utf8 kept"           0 fish.utf8   fish.latin   "" -- --from-utf8 --to=cp1251
LANG=C       run_case "--to=cp866 refused"         2 fish.cp1251 empty        "866 can only be read" -- --to=cp866
LANG=C       run_case "unknown encoding"           2 fish.cp1251 empty        "unknown encoding 'latin1'" -- --encoding=latin1

# Malformed UTF-8 counts alike on every path: one U+FFFD for each maximal
# subpart (E0 80 80 is three), a warning with the count, exit 1.
printf 'a\xe0\x80\x80b\n' > overlong.utf8
for args in "" "--to=cp1251" "--caps" "-t gost-779" "-t gost-779-alt" "-t icao-doc-9303" \
    "--reverse -t gost-779" "--from=utf-8 --to=utf-8 -t ala-lc"; do
    for how in file pipe; do
        # shellcheck disable=SC2086
        if [ $how = file ]; then
            LANG=C.UTF-8 "$FILTER" $args overlong.utf8 > got 2> err.txt
        else
            cat overlong.utf8 | LANG=C.UTF-8 "$FILTER" $args > got 2> err.txt
        fi
        rc=$?
        [ $rc = 1 ] && grep -q "3 invalid UTF-8" err.txt ||
            fail "malformed UTF-8 with '$args' ($how): exit $rc, $(cat err.txt)"
    done
done

# Files in order, "-" for standard input, "--" before a name like an option.
cat russian.default beetle.default russian.default > order.expected
cp russian ./-r
run_case "files in order, - stdin" 0   beetle       order.expected           "" -- russian - -- -r

# --help and --version answer on standard output and ignore the rest.
"$FILTER" --help nofile > help.txt 2>&1 || fail "--help: exit code $?"
grep -q '^Usage: vedomix-translit' help.txt || fail "--help: no usage line"
grep -q 'empty entries' help.txt || fail "--help: does not say how a table file starts"
"$FILTER" --version > version.txt 2>&1 || fail "--version: exit code $?"
grep -qx 'vedomix-translit (Vedomix Translator) 1.44' version.txt ||
    fail "--version: $(cat version.txt)"

# --- -o OUT: replaced only when everything succeeded ------------------------
mkdir outdir
printf 'old contents\n' > outdir/out.txt
chmod 640 outdir/out.txt
for args in "nofile" "-t no.vtb russian" "--bogus russian"; do
    # shellcheck disable=SC2086
    "$FILTER" -o outdir/out.txt $args < /dev/null 2> err.txt
    rc=$?
    [ $rc = 2 ] || fail "-o with '$args': exit code $rc"
    [ "$(cat outdir/out.txt)" = "old contents" ] || fail "-o with '$args': OUT changed"
    [ "$(ls -A outdir)" = "out.txt" ] || fail "-o with '$args': left $(ls -A outdir)"
done
"$FILTER" -o outdir/out.txt russian || fail "-o: exit code $?"
cmp -s outdir/out.txt russian.default || fail "-o: wrong contents"
[ "$(stat -c %a outdir/out.txt)" = 640 ] || fail "-o: rights of the old file not kept"
[ "$(ls -A outdir)" = "out.txt" ] || fail "-o: left $(ls -A outdir)"
# In place: the input is read whole before the rename.
cp russian inplace
"$FILTER" -o inplace inplace && cmp -s inplace russian.default || fail "-o onto its own input"
# Through a link: the file it names is replaced, the link stays.
printf 'x\n' > target.txt
ln -s target.txt link.txt
"$FILTER" -o link.txt beetle && [ -L link.txt ] && cmp -s target.txt beetle.default ||
    fail "-o through a symbolic link"
# An output folder that cannot be written: a message, exit code 2.
if [ "$(id -u)" != 0 ]; then
    mkdir locked && chmod 555 locked
    "$FILTER" -o locked/out.txt russian 2> err.txt
    [ $? = 2 ] && grep -q "cannot create file 'locked/out.txt'" err.txt ||
        fail "-o in a read-only folder: $(cat err.txt)"
fi
"$FILTER" -o outdir russian 2> err.txt
[ $? = 2 ] && grep -q "cannot create file 'outdir'.*directory" err.txt ||
    fail "-o onto a folder: $(cat err.txt)"

# --- FIFOs, devices, limits and signals ------------------------------------------
# Every wait is bounded by timeout, so a regression fails instead of hanging.
# The devices are nodes of the test's own (root only), never those in /dev.
mkdir special && cd special || exit 1
mkfifo pipe
# A FIFO as input: the descriptor that the check opened is the one read, so a
# writer that has already finished loses nothing.
printf '\306\363\352\n' > pipe &   # "Жук" in code page 1251, by the shell itself: done at once
writer=$!
timeout 10 "$FILTER" pipe > got 2> err.txt
rc=$?
wait "$writer" || fail "FIFO input: the writer failed (SIGPIPE?)"
[ $rc = 0 ] && cmp -s got ../beetle.default || fail "FIFO input: rc $rc, $(od -An -c got) $(cat err.txt)"
# Neither a FIFO nor a device is a table file; nor is a file of 2 MB.
head -c 2097152 /dev/zero | tr '\0' 'x' > huge.vtb
tables=("pipe|not a regular file" "huge.vtb|larger than 1 MB")
if [ "$(id -u)" = 0 ] && mknod zero c 1 5 && mknod full c 1 7 && mknod null c 1 3; then
    tables+=("zero|not a regular file")
fi
for case in "${tables[@]}"; do
    timeout 10 "$FILTER" -t "${case%%|*}" ../russian > got 2> err.txt
    rc=$?
    [ $rc = 2 ] && grep -q "cannot read table file '${case%%|*}': it is ${case#*|}" err.txt ||
        fail "-t ${case%%|*}: rc $rc, $(cat err.txt)"
done
# -o into a FIFO: written in place while someone reads, refused at once when no one does.
timeout 10 cat pipe > got &
reader=$!
for i in $(seq 1 50); do
    timeout 10 "$FILTER" -o pipe ../beetle 2> err.txt && break
    sleep 0.1   # the reader has not opened its end yet
done
wait "$reader"
[ -p pipe ] && cmp -s got ../beetle.default || fail "-o FIFO with a reader: $(cat err.txt)"
timeout 10 "$FILTER" -o pipe ../beetle 2> err.txt
rc=$?
[ $rc = 2 ] && [ -p pipe ] || fail "-o FIFO without a reader: rc $rc, $(cat err.txt)"
if [ -c full ]; then
    timeout 10 "$FILTER" -o full ../russian 2> err.txt
    rc=$?
    [ $rc = 2 ] && [ -c full ] && grep -q "No space" err.txt || fail "-o a full device: rc $rc, $(cat err.txt)"
    timeout 10 "$FILTER" -o null ../russian && [ -c null ] || fail "-o a null device"
fi
# -o /dev/stdout is standard output as it stands: a pipe, or a file opened
# for appending, whose earlier lines stay.
got=$(timeout 10 "$FILTER" -o /dev/stdout ../beetle | od -An -c)
[ "$got" = "$(od -An -c < ../beetle.default)" ] || fail "-o /dev/stdout into a pipe: $got"
printf 'kept\n' > appended
timeout 10 "$FILTER" -o /dev/stdout ../beetle >> appended || fail "-o /dev/stdout appended: exit $?"
[ "$(cat appended)" = "$(printf 'kept\nJuk')" ] || fail "-o /dev/stdout appended: $(cat appended)"
# A file-size limit: the write fails, exit 2, OUT intact, no temporary file.
printf 'old\n' > limited
for i in $(seq 1 200); do cat ../russian; done > longer
(ulimit -f 1; timeout 10 "$FILTER" -o limited longer 2> err.txt)
rc=$?
[ $rc = 2 ] && grep -q "File too large" err.txt && [ "$(cat limited)" = old ] ||
    fail "-o past the file-size limit: rc $rc, $(cat err.txt)"
# Signals while OUT is being written: the temporary file goes.
for sig in INT TERM HUP QUIT USR1; do
    timeout 30 sleep 30 > pipe &
    holder=$!
    (ulimit -c 0; exec "$FILTER" -o signalled pipe) 2>/dev/null &
    filter=$!
    for i in $(seq 1 100); do
        ls -A | grep -q '^\.signalled\.' && break
        sleep 0.05
    done
    ls -A | grep -q '^\.signalled\.' || fail "SIG$sig: no temporary file while writing"
    kill -"$sig" "$filter"
    for i in $(seq 1 100); do
        kill -0 "$filter" 2>/dev/null || break
        sleep 0.05
    done
    kill -9 "$filter" 2>/dev/null && fail "SIG$sig: the filter did not end"
    wait "$filter" 2>/dev/null
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
    left=$(ls -A | grep '^\.signalled\.')
    [ -z "$left" ] && [ ! -e signalled ] || fail "SIG$sig: left $left"
done
# A signal near the end of a run: the rename and the end of the tracking
# are one step, so no moment leaves the temporary file behind.
perl -e 'print "\xd9\xf3\xea\xe0 \xd6\xe8\xf0\xea\n" x 2000000' > ending.in
printf 'old\n' > ending
start=$(date +%s%N)
"$FILTER" -o ending ending.in || fail "-o a large file: exit $?"
took=$(( ($(date +%s%N) - start) / 1000 ))   # microseconds
for i in $(seq 0 29); do
    printf 'old\n' > ending
    "$FILTER" -o ending ending.in 2> /dev/null &
    filter=$!
    sleep "$(printf '0.%06d' $(( took * (70 + i) / 100 )))"
    kill -TERM "$filter" 2> /dev/null
    wait "$filter" 2> /dev/null
    left=$(ls -A | grep '^\.ending\.')
    [ -z "$left" ] || { fail "SIGTERM at $((70 + i)) % of a run: left $left"; rm -f .ending.*; }
done
rm -f ending ending.in
[ -z "$(ls -A | grep -v -x -e pipe -e got -e err.txt -e huge.vtb -e zero -e full -e null \
    -e appended -e limited -e longer)" ] || fail "left in the folder: $(ls -A)"
cd .. || exit 1

# --- Streaming: read boundaries change nothing -------------------------------
# (Random bytes hold letters such as Ї that no table has: exit code 1.)
# A table file that gives every letter a distinct text, so a misplaced byte
# shows; the expected output is computed here, independently of the filter.
perl -e '
use strict;
srand(7);
my @tokens = map { chr(65 + int($_ / 26)) . chr(97 + $_ % 26) . ($_ % 3 ? "" : "9") } 0 .. 65;
open(my $t, ">:raw", "distinct.vtb") or die;
print $t "; one token a line\r\n";
print $t "x $_\r\n" for @tokens;
close $t;
sub entry { my $b = shift; return 0 if $b == 0xA8; return 1 if $b == 0xB8;
            return $b - 0xBE if $b >= 0xC0; return -1; }
my @table = map { entry($_) < 0 ? chr($_) : $tokens[entry($_)] } 0 .. 255;
# Every byte value, several MB, so the file path spans many blocks and ends
# on a short one, and the pipe path many reads.
my $data = join "", map { chr(int(rand(256))) } 1 .. 3 * 1024 * 1024 + 12345;
open(my $d, ">:raw", "random.bin") or die; print $d $data; close $d;
open(my $e, ">:raw", "random.expected") or die;
print $e join "", map { $table[ord $_] } split //, $data; close $e;
# UTF-8 whose sequences straddle every read boundary: 1-, 2-, 3- and 4-byte
# characters in a pattern whose length is prime to the chunk size.
my $text = ("a\x{416}\x{20AC}\x{1F600}\x{451}Q" x 200000) . "\x{44F}";
my %tr = ("\x{416}" => "J", "\x{451}" => "yo", "\x{44F}" => "ya");
open(my $u, ">:encoding(UTF-8)", "straddle.utf8") or die; print $u $text; close $u;
open(my $x, ">:encoding(UTF-8)", "straddle.expected") or die;
print $x join "", map { exists $tr{$_} ? $tr{$_} : $_ } split //, $text; close $x;
# A truncated sequence at the end of one file does not swallow the first
# character of the next file.
open(my $c, ">:raw", "cut.utf8") or die; print $c "ok\xD0"; close $c;
' || fail "streaming: the reference could not be made"
"$FILTER" -t distinct.vtb random.bin > random.out 2> /dev/null; [ $? = 1 ] && cmp -s random.out random.expected ||
    fail "streaming: a regular file gives the wrong bytes"
cat random.bin | "$FILTER" -t distinct.vtb > random.pipe 2> /dev/null; [ $? = 1 ] && cmp -s random.pipe random.expected ||
    fail "streaming: a pipe gives the wrong bytes"
"$FILTER" -t distinct.vtb < random.bin > random.redirect 2> /dev/null; [ $? = 1 ] && cmp -s random.redirect random.expected ||
    fail "streaming: standard input from a file gives the wrong bytes"
"$FILTER" -t distinct.vtb random.bin random.bin > random.twice 2> /dev/null; [ $? = 1 ] &&
    cmp -s random.twice <(cat random.expected random.expected) ||
    fail "streaming: two large files in a row"
cat straddle.utf8 | "$FILTER" --from-utf8 --to-utf8 > straddle.out &&
    cmp -s straddle.out straddle.expected || fail "streaming: UTF-8 split across reads"
"$FILTER" --from-utf8 --to-utf8 straddle.utf8 > straddle.out2 &&
    cmp -s straddle.out2 straddle.expected || fail "streaming: UTF-8 file split across reads"
printf 'Ж' > zh.utf8
printf 'ok\xef\xbf\xbdJ' > cut.expected
# The cut sequence is replaced, and said so: a warning with the count, exit 1.
rc=0
"$FILTER" --from-utf8 --to-utf8 cut.utf8 zh.utf8 > cut.out 2> cut.err || rc=$?
[ $rc = 1 ] && cmp -s cut.out cut.expected && grep -q "1 invalid UTF-8" cut.err ||
    fail "streaming: a truncated sequence at a file's end: $rc $(od -An -tx1 cut.out)"

# A stream's lines come out as they arrive, not when it ends.
line=$( { cat beetle; sleep 2; } | timeout 10 "$FILTER" |
    { IFS= read -r -t 1 got; printf '%s' "$got"; cat > /dev/null; })
[ "$line" = "$(cat beetle.default)" ] || fail "streaming: the first line waited for the end: '$line'"

# --- An input cut short while it is read -----------------------------------------
# A large file is read through a mapping of it; the pages cut off raise SIGBUS
# in the thread that reads them. The filter must end as with a shorter file:
# its output is the translation of the part it read, whole, and no crash.
for i in 1 2 3 4; do cat random.bin; done > shrinking.bin
for i in 1 2 3 4; do cat random.expected; done > shrinking.expected
# Output into a pipe that is read only after the cut: the filter is held with
# a few slices translated ahead, so the next ones lie past the new end.
rc=$( (timeout 30 "$FILTER" -t distinct.vtb shrinking.bin 2> /dev/null; echo $? > shrinking.rc) |
    { sleep 1; truncate -s 1000000 shrinking.bin; cat > shrinking.out; }; cat shrinking.rc)
size=$(stat -c %s shrinking.out)
{ [ "$rc" = 0 ] || [ "$rc" = 1 ]; } && [ "$size" -gt 0 ] &&
    cmp -s -n "$size" shrinking.out shrinking.expected ||
    fail "an input cut short while read: exit $rc, $size bytes"
[ "$size" -lt "$(stat -c %s shrinking.expected)" ] || fail "an input cut short: the whole of it came out"
# On one processor the filter reads a slice only when the one before it is
# written: held at the first, it reads the second after the cut, which here
# ends 100 bytes before that slice does, inside its last page: the output
# must still be the translation of what the file holds, exactly.
cpu=$(taskset -pc $$ 2>/dev/null | sed 's/.*: *//; s/[-,].*//')
if [ -n "$cpu" ]; then
    for i in 1 2 3 4; do cat random.bin; done > shrinking.bin
    rc=$( (timeout 30 taskset -c "$cpu" "$FILTER" -t distinct.vtb shrinking.bin 2> /dev/null
        echo $? > shrinking.rc) |
        { sleep 1; truncate -s $((2 * 524288 - 100)) shrinking.bin; cat > shrinking.out; }
        cat shrinking.rc)
    "$FILTER" -t distinct.vtb shrinking.bin > shrinking.now 2> /dev/null
    { [ "$rc" = 0 ] || [ "$rc" = 1 ]; } && cmp -s shrinking.out shrinking.now ||
        fail "an input cut short inside a page: exit $rc, $(cmp shrinking.out shrinking.now 2>&1)"
fi

# --- Informal Latin over many blocks: the same reading on one processor as
# on all of them, and every line read as the one line alone is.
repeat 20000 < informal.latin > informal.many
repeat 20000 < informal.utf8 > informal.many.utf8
"$FILTER" --reverse --from-utf8 --to-utf8 < informal.many > informal.all 2> /dev/null ||
    fail "informal, many blocks: exit $?"
cmp -s informal.all informal.many.utf8 || fail "informal, many blocks: the reading differs"
if command -v taskset > /dev/null; then
    taskset -c 0 "$FILTER" --reverse --from-utf8 --to-utf8 < informal.many > informal.one
    cmp -s informal.one informal.all || fail "informal: one processor reads otherwise than all"
fi

# --- Bounded memory: 1 GB through a pipe ---------------------------------------
if [ $BIG = 1 ]; then
    if [ ! -x /usr/bin/time ]; then
        fail "bounded memory: /usr/bin/time is missing (Debian package 'time')"
    else
        cp1251 'Съешь же ещё этих мягких французских булок, да выпей чаю. Ёж и щука.' > line
        yes "$(cat line)" |
            head -c 1073741824 |
            /usr/bin/time -f '%M' -o rss.txt "$FILTER" | wc -c > count.txt
        count=$(cat count.txt)
        rss=$(tail -1 rss.txt)
        echo "1 GB pipe: $count bytes out, peak resident set $rss KB"
        [ "$count" -gt 1073741824 ] || fail "bounded memory: only $count bytes came out"
        [ "$rss" -lt 20480 ] || fail "bounded memory: peak resident set $rss KB (limit 20 MB)"
    fi
fi

if [ $failures -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all filter checks passed"
