# The host's self-test: the VM and class loader captured at load, host methods found and
# answered, host exceptions cleared with the fallback used, callbacks applied on the loop
# thread (one sent from another thread held back, one query from a thread the VM has never
# seen), and exitGame ending the run.
set(args --host-selftest --frames 600)
set(required
  "JNI_OnLoad: host class [A-Za-z0-9_/]+/TestJni, class loader found"
  "D/main: native start"
  # The main menu's own host calls, answered by the host.
  "host: getSdkKind\\(\\) -> 0"
  "call int showAd\\(int a, int b\\) succeed"
  "host selftest: queries answered and exceptions mended"
  "host method getGGAD threw java.lang.IllegalStateException[^\n]*cleared, using the fallback"
  "host method toastShow threw"
  "host: callback freeAdDouble at frame"
  "host selftest: every callback reached the game"
  "callback freepayresult arrived off the game-loop thread; held for the next frame"
  "host selftest: [0-9]+ callbacks delivered on the game-loop thread, 1 from another thread"
  "host: exitGame\\(\\): ending the application"
  "host selftest: ok \\([0-9]+ checks\\)")
set(forbidden "FAILED")
