#pragma once
// The pixels of a rendered frame, row by row without the pitch's padding, for comparing
// frames byte for byte.
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace testing_support {

inline std::vector<uint8_t> pixelsOf(SDL_Surface* s) {
    std::vector<uint8_t> out;
    if (!s) return out;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
        out.insert(out.end(), row, row + size_t(s->w) * 4);
    }
    return out;
}

}  // namespace testing_support
