#pragma once
// Whole-file reads for the content tools.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The file's bytes into `text`; false when it cannot be opened.
inline bool readFile(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}
