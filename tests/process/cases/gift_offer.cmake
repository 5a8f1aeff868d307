# The in-game gift offer: at advert level 1 the game shows its free-gift button; a press
# stops the game for the offer (kind 0), the free button asks the host for the rewarded
# advert, and one second after the host's callback the prize it drew (0: an hourglass) is
# granted and written to the store.
set(jvm_args -Dfruithost.ggad=1 -Dfruithost.random=0 -Dfruithost.adFrames=30)
set(args --play 1 3 --dump-store)
# Start the game, press the free-gift button (above the blades, at y 330), then the offer's
# free button; the advert lasts 30 frames and the grant follows one second after.
set(script "wait 2.2\ntap Start_btn\nwait 0.5\ntap 46 330\nwait 1.2\ntap 400 144\nwait 2.5\n")
set(required
  "D/FreeGift: buttonState0" "host: freeGift\\(\\)" "host: callback freeGift" "D/FreeGift: 111"
  "shalouNum=2")
