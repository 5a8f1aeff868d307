#pragma once
// Numbers in the C locale whatever the process's locale is. A JVM sets the C library's
// locale from the environment (under de_DE a decimal comma), and "%f", "%a", strtod and
// sscanf follow it: a flag's "0.5" would read as 0, a replay would hold "0x1,1p-6". Every
// entry from a host into the game holds one of these for its duration: the calling thread
// reads and writes numbers in the C locale, and gets its own back after.
#include <locale.h>

namespace host {

class CNumbers {
public:
    CNumbers() : previous_(uselocale(cLocale())) {}
    ~CNumbers() { uselocale(previous_); }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    static locale_t cLocale() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        return c ? c : LC_GLOBAL_LOCALE;
    }
    locale_t previous_;
};

}  // namespace host
