# fish completion for vedomix-translit: options, encodings, table names, files.

# Every table and system name that --list shows, else the built-in tables.
function __vedomix_translit_tables
    set -l names (command vedomix-translit --list 2>/dev/null | string match -r '^  \S.*' |
        string replace -r '^  (.*?)  +.*$' '$1' | string replace -r ' (-|exact|longest)$' '')
    if test (count $names) -eq 0
        set names 'Default Assignment' 'Pycckue bykBbI'
    end
    printf '%s\n' $names
end

complete -c vedomix-translit -s h -l help -d 'Show the help and exit'
complete -c vedomix-translit -s V -l version -d 'Show the version and exit'
complete -c vedomix-translit -l list -d 'List every system and table, then exit'
complete -c vedomix-translit -s t -l table -r -a '(__vedomix_translit_tables)' -d 'The correspondence table or system'
complete -c vedomix-translit -l caps -d 'Whole-word capitals for a table too'
complete -c vedomix-translit -l reverse -d 'Latin back to Cyrillic with a system that allows it'
complete -c vedomix-translit -s o -l output -r -F -d 'Write to OUT instead of standard output'
complete -c vedomix-translit -l encoding -x -a 'utf-8 cp1251' -d 'Read and write ENC'
complete -c vedomix-translit -l from -x -a 'utf-8 cp1251 cp866' -d 'Read ENC'
complete -c vedomix-translit -l to -x -a 'utf-8 cp1251' -d 'Write ENC'
complete -c vedomix-translit -l from-utf8 -d 'The same as --from=utf-8'
complete -c vedomix-translit -l to-utf8 -d 'The same as --to=utf-8'
