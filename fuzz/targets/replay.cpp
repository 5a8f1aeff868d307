// Replay files (--replay FILE): refused with a reason, or read into a replay that writes
// back to a text that reads the same. A mutated file almost never keeps its checksum, so each
// input is also tried with the checksum of its body recomputed, which lets the fuzzer past
// the checksum into the line reader.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "desktop/Replay.h"
#include "fuzz_support.h"

namespace {
uint64_t fnv1a(const std::string& s) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

void check(const std::string& text) {
    std::string error;
    const std::optional<app::Replay> replay = app::parseReplay(text, error);
    if (!replay) {
        if (error.empty()) std::abort();  // a refusal always says why
        return;
    }
    const std::string again = app::writeReplay(*replay);
    std::string error2;
    const std::optional<app::Replay> reread = app::parseReplay(again, error2);
    if (!reread || app::writeReplay(*reread) != again) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    std::string text = fuzz::text(data, size);
    check(text);
    // The body up to its last "checksum " line (or all of it), with a fresh checksum.
    const size_t at = text.rfind("checksum ");
    std::string body = at == std::string::npos ? text : text.substr(0, at);
    char sum[40];
    std::snprintf(sum, sizeof sum, "checksum %016" PRIx64 "\n", fnv1a(body));
    check(body + sum);
    return 0;
}
