// Asset pack writer: every regular file below a folder into one pack file (docs/formats.md,
// "Asset packs"), in path order, so the same folder always gives the same bytes.
//   asset_pack OUT.pack FOLDER
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_text.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: asset_pack OUT.pack FOLDER\n");
        return 2;
    }
    const fs::path out = argv[1], dir = argv[2];
    std::error_code ec;
    std::vector<std::string> paths;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Links are followed: test roots are made of links to the built files.
        if (it->is_regular_file()) paths.push_back(fs::relative(it->path(), dir).generic_string());
    }
    if (ec || paths.empty()) {
        std::fprintf(stderr, "asset_pack: no files under %s\n", dir.c_str());
        return 1;
    }
    std::sort(paths.begin(), paths.end());
    std::ofstream pack(out, std::ios::binary | std::ios::trunc);
    pack << "fruit-asset-pack 1\n";
    for (const std::string& path : paths) {
        std::string bytes;
        if (path.find('\n') != std::string::npos || !readFile(dir / path, bytes)) {
            std::fprintf(stderr, "asset_pack: cannot pack %s\n", path.c_str());
            return 1;
        }
        pack << bytes.size() << ' ' << path << '\n' << bytes;
    }
    pack.close();
    if (!pack) {
        std::fprintf(stderr, "asset_pack: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
