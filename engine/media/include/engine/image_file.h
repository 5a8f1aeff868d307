#pragma once
// Image files: the two formats the game ships, PNG and JPEG, decoded into SDL surfaces.
//
// The format is the one the file is meant to be, by its name's extension (".png", ".jpg",
// ".jpeg", in any case): bytes of another format under that name are refused, never decoded
// as whatever they look like. The size is read from the file's own header first, and an
// image with a side beyond kMaxSide is refused before anything is allocated for it. A
// damaged file fails in bounded time: reads never run past the data, every warning of the
// decoder counts as damage, and a progressive JPEG may have at most kMaxScans scans.
// Nothing is printed: the reason comes back as text for the caller's one log line.
//
// Safe to call from any thread (the texture loader's worker decodes with it).
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace eng::image {

// No picture of the game is larger, and it is the largest texture phones' GPUs commonly take.
constexpr int kMaxSide = 4096;
// More than any encoder writes; a crafted file with thousands of tiny scans would otherwise
// make the decoder walk the whole image once per scan.
constexpr int kMaxScans = 500;

enum class Format { Unknown, Png, Jpeg };

// By the extension of the name; Unknown for anything else.
Format formatOf(std::string_view name);

// Width and height from the header of `data` as `format`, without decoding. False, with the
// reason in `error`, when the bytes do not start as that format does.
bool readSize(const uint8_t* data, size_t size, Format format, int& width, int& height, std::string& error);

// The decoded image (RGBA32 when the image has transparency, else RGB24; the caller frees
// it), or null with the reason in `error`.
SDL_Surface* decode(const uint8_t* data, size_t size, Format format, std::string& error);

// Reads `rw` to its end, closes it, and decodes it as the extension of `name` says (a null
// `rw` is a file that could not be opened: SDL's error says why).
SDL_Surface* load(SDL_RWops* rw, std::string_view name, std::string& error);
// The size of the image in `rw` as the extension of `name` says, from its header alone:
// reads only as far as the header, closes `rw`, decodes no pixel. False with the reason, as
// load() gives it for a name, a file or a header it refuses.
bool loadSize(SDL_RWops* rw, std::string_view name, int& width, int& height, std::string& error);

}  // namespace eng::image
