# Under LANG=C the JVM has already turned every byte above 127 of its arguments into '?':
# the game takes them from the process's command line, so a save folder with an umlaut and
# an emoji is the one the player named.
set(env LC_ALL=C LANG=C)
set(save_dir "${WORK}/Spielstände 😀")
set(script "wait 4\ntap MusicBtn\nwait 0.1\n")
set(required "no saved settings in '[^\n]*/Spielstände 😀' yet" "run ended \\(script done\\)")
set(files "Spielstände 😀/settings.json")
