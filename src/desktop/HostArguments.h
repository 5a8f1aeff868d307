#pragma once
// The game's arguments under the desktop Java host, byte for byte. The JVM decodes the
// command line by the locale (under LANG=C every byte above 127 is already a '?' in Java),
// and JNI's modified UTF-8 writes a character outside the BMP as two surrogates, so a path
// such as "Spielstände 😀" would name another folder. The process's own command line
// (/proc/self/cmdline) still holds the bytes: the Java main's arguments are its last ones,
// and the host says which of them are the game's.
#include "desktop/DesktopOnly.h"

#include <string>
#include <vector>

namespace app {

// `cmdline`: the NUL-separated command line of the process. `argvCount`: how many
// arguments the Java main received; `index[i]`: which of them is the game's argument i;
// `fromJava[i]`: that argument as Java has it, in UTF-8. Gives the bytes of the command
// line when they line up with what Java saw (same count, and every argument that Java
// holds in plain ASCII without a '?' equal), else `fromJava`.
std::vector<std::string> hostArguments(const std::string& cmdline, int argvCount, const std::vector<int>& index,
                                       const std::vector<std::string>& fromJava);

// UTF-16 (a Java string's chars) as standard UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(const char16_t* chars, size_t count);

}  // namespace app
