# A count of frames that is no count is refused before the game starts.
set(args --frames -1)
set(status 2)
set(required "DesktopHost: --frames needs a whole number of frames, 0 or more, not '-1'")
set(forbidden "native start")
