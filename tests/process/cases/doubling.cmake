# The advert doubling in a game: the goal dialog's Double_btn asks the host for advert 0,
# the host's reward callback comes back between frames, and the game scene's poll closes
# the dialog and starts the game with the score doubled (the store holds the factor).
set(jvm_args -Dfruithost.ggad=1 -Dfruithost.adFrames=30)
set(args --play 1 3 --seconds 4 --dump-store)
# The loading screen (1 s), the goal dialog's pop-in, then the doubling button.
set(script "wait 2.2\ntap Double_btn\nwait 1.5\n")
set(required
  "host: showAd\\(0\\): doubling advert" "host: callback freeAdDouble"
  "D/game: game started: chapter 1 level 3 score factor 2" "doubleTemp=2")
set(forbidden "D/game: game started: chapter 1 level 3 score factor 1")
