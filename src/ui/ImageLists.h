#pragma once
// Lists of pictures for the texture loader. Each screen preloads, as it is shown, the
// pictures it may still load itself (its dialogs, a picture it swaps in) and those of the
// screens one tap away (`preloadedImages()`), so that each of them finds its pictures decoded
// when it is built; the cache drops the rest when a scene replaces another
// (eng::TextureCache::purgeUnused), so memory holds a screen and its neighbours only.
#include <initializer_list>
#include <string>
#include <vector>

namespace ui {

// The lists one after the other.
inline std::vector<std::string> joinImages(std::initializer_list<std::vector<std::string>> lists) {
    std::vector<std::string> files;
    for (const std::vector<std::string>& list : lists) files.insert(files.end(), list.begin(), list.end());
    return files;
}

}  // namespace ui
