# fish completion for vedomix: the window's options, then one text file.
complete -c vedomix -s h -l help -d 'Show the help and exit'
complete -c vedomix -s V -l version -d 'Show the version and exit'
complete -c vedomix -l translate-clipboard -d "Transliterate the clipboard's text in place"
complete -c vedomix -l translate-selection -d 'Transliterate the selected text into the clipboard'
complete -c vedomix -l reverse -n '__fish_seen_argument -l translate-clipboard -l translate-selection' -d 'Read Latin back into Russian'
