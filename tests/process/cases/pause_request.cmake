# The host's pause request (a call coming in on a phone): the host calls pauseGameSad
# between frames, and the game scene's poll pauses the running game and opens its pause
# dialog within 0.05 s.
set(jvm_args -Dfruithost.pauseAt=240)
set(args --play 1 3)
set(script "wait 2.2\ntap Start_btn\nwait 3\n")
set(required
  "D/game: game started: chapter 1 level 3" "host: callback pauseGameSad at frame 240"
  "D/game: paused at the host's request")
