// The settings file ("settings.json"): the store's reader, and its writer read back. A file
// the reader accepts must survive being written and read again exactly, or a launch could
// change what the player has.
#include <cstdlib>

#include "engine/store.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    const eng::Store::Parsed first = eng::Store::parse(fuzz::text(data, size));
    if (!first.problem.empty()) return 0;
    const eng::Store::Parsed again = eng::Store::parse(eng::Store::serialize(first.values));
    if (!again.problem.empty() || !again.badKeys.empty() || again.values != first.values) std::abort();
    return 0;
}
