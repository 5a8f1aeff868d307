// Sanitizer options every fuzz target starts with (the environment can still override them):
// a report stops the run, and the one known report from a system header is suppressed
// (fuzz/ubsan.supp; that check alone is recoverable in the fuzz build so that it can be).
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1:suppressions=" FRUIT_FUZZ_DIR "/ubsan.supp";
}
