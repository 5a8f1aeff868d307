# The main menu's exit at advert level 2: the exit offer opens, its gift button asks for the
# rewarded advert of kind 1, the host's reward callback comes back between frames, and the
# granted dialog gives the prize the host's random number chose (1: one xgsy item), written
# to the store. The host is never asked to end the application.
# The advert level comes from the example host settings that README.md points newcomers to.
set(jvm_args -Dfruithost.random=1)
set(args --dump-store --host-config ${CMAKE_CURRENT_LIST_DIR}/../../../examples/host/exit_offer.properties)
# The loading screen (1 s), the menu's enter animation, then Exit and the offer's gift
# button; the advert lasts 30 frames and the grant follows one second after the report.
set(script "wait 4\ntap ExitBtn\nwait 0.5\ntap 290 110\nwait 2.5\n")
set(required
  "host: getGGAD\\(\\) -> 2" "D/FreeGift: buttonState4" "host: freeGiftKind\\(1\\)" "host: callback freeGift"
  "D/FreeGift: buttonState6" "xgsyNum=2")
set(forbidden "host: exitGame")
