# Under a locale with a decimal comma (which the JVM hands to the C library) numbers are
# still read and written with a point: --seconds 0.5 is thirty frames, the replay's frame
# times are hexadecimal floats the native game reads, and the UTF-8 path keeps its bytes
# (JNI's modified UTF-8 would write the emoji as two surrogates).
execute_process(COMMAND locale -a OUTPUT_VARIABLE locales)
if(NOT locales MATCHES "de_DE\\.(utf8|UTF-8)")
  message(FATAL_ERROR "the locale de_DE.UTF-8 is missing (scripts/ensure-deps.sh generates it)")
endif()
set(env LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8)
set(save_dir "${WORK}/Spielstände 😀")
set(args --seconds 0.5 --play 1 1 --autoplay --seed 3 --record ${WORK}/game.rec)
set(required "no saved settings in '[^\n]*/Spielstände 😀' yet" "run ended \\(time up\\) after 0\\.50 s"
    "host: stopped after 30 frames")
set(contains game.rec "\nstep 0x1\\.[0-9a-f]+p-6\n")
