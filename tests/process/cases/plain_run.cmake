# The plain run under the Java host, as `./run --java --headless --seconds 2` starts it: the
# library loads, the main menu's host calls are answered with the host's defaults, and the
# run stops after two seconds of 60 frames each.
set(args --seconds 2)
set(required
  "D/main: native start" "host: showAd\\(9\\): full-screen advert 9" "host: isIngame\\(false\\)"
  "host: isTesselGameCenter\\(\\) -> 0" "host: getSdkKind\\(\\) -> 0" "host: hasMore\\(\\) -> true"
  "host: getGGAD\\(\\) -> 1" "host: stopped after 120 frames")
