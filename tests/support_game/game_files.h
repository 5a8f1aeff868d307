#pragma once
// The built asset root behind the search folders as the launch installs them: the game's
// eight folders, the asset root itself, then "res".
#include <iterator>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/files.h"

namespace testing_support {

inline void useGameFiles(const std::string& root = FRUIT_ASSET_ROOT) {
    eng::FileSystem& files = eng::FileSystem::get();
    files.reset();
    files.setAssetRoot(root);
    files.setSearchPaths(std::vector<std::string>(std::begin(app::kSearchFolders), std::end(app::kSearchFolders)));
    files.addSearchPath("res");
    app::usePackedPictures();
}

}  // namespace testing_support
