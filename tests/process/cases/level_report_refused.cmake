# The level report forks its workers; a forked JVM cannot call into Java, so the host
# refuses it plainly (status 2) instead.
set(args --level-report 1)
set(status 2)
set(required "--level-report runs its games in worker processes, which the Java host cannot fork")
set(forbidden "chapter,level")
