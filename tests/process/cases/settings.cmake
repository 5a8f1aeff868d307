# The host's answers come from a settings file and system properties: a property wins over
# the file, and a value that is not a number keeps its default with a log line.
set(jvm_args -Dfruithost.sdkKind=0)
set(args --host-config ${CMAKE_CURRENT_LIST_DIR}/../host_settings.properties --frames 90)
set(required
  "host: getSdkKind\\(\\) -> 0" "host: hasMore\\(\\) -> false" "func2 return = 0"
  "host: setting ggad=not-a-number is not a whole number; using 1" "host: getGGAD\\(\\) -> 1"
  "host: stopped after 90 frames")
