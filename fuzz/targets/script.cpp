// Scripts of the desktop command line (--script FILE): a parse gives commands or one error,
// never both, and every command names a line of the text.
#include <algorithm>
#include <cstdlib>

#include "desktop/Script.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    const std::string text = fuzz::text(data, size);
    const app::ScriptParse parsed = app::parseScript(text);
    if (!parsed.ok() && !parsed.commands.empty()) std::abort();
    const long lines = long(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const app::ScriptCommand& c : parsed.commands) {
        if (c.line < 1 || c.line > lines) std::abort();
    }
    return 0;
}
