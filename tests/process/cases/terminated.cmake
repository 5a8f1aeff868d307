# SIGTERM under the Java host ends the run as if its time were up: the game finishes (the
# last screenshot and the store dump still happen) and the status is the game's, 0. The
# script turns the sound off, takes a picture to say so, then would wait for ever.
set(args --dump-store --screenshot ${WORK}/last.png)
set(script "wait 4\ntap MusicBtn\nwait 0.1\nscreenshot ${WORK}/sound_off.png\nwait 100000000\n")
set(terminate_after "screenshot ${WORK}/sound_off.png")
set(required "isHaveMusic=false" "run ended \\(stopped by the host\\)" "host: stopped after [0-9]+ frames \\(signal\\)")
set(files last.png)
