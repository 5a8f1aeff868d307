#pragma once
// A copy of the built asset root made of links, with some files replaced by texts of the
// test's own (a level file, say), installed as the asset root while it lives.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/files.h"

namespace testing_support {

class MirrorRoot {
public:
    // `replace` maps paths inside the asset root ("LevelData/1.json") to their new text.
    explicit MirrorRoot(const std::map<std::string, std::string>& replace) {
        namespace fs = std::filesystem;
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("fruit-test-root-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (auto& entry : fs::recursive_directory_iterator(FRUIT_ASSET_ROOT)) {
            const fs::path rel = fs::relative(entry.path(), FRUIT_ASSET_ROOT);
            if (entry.is_directory()) {
                fs::create_directories(dir_ / rel);
            } else if (!replace.count(rel.generic_string())) {
                fs::create_symlink(entry.path(), dir_ / rel);
            }
        }
        for (const auto& [path, text] : replace) {
            fs::create_directories((dir_ / path).parent_path());
            std::ofstream(dir_ / path, std::ios::binary) << text;
        }
        eng::FileSystem::get().setAssetRoot(dir_.string());
    }
    ~MirrorRoot() {
        eng::FileSystem::get().setAssetRoot(FRUIT_ASSET_ROOT);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    MirrorRoot(const MirrorRoot&) = delete;
    MirrorRoot& operator=(const MirrorRoot&) = delete;

private:
    std::filesystem::path dir_;
};

}  // namespace testing_support
