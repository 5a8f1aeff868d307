#include "engine/text_label.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cmath>
#include <map>

#include "engine/log.h"
#include "engine/renderer.h"

namespace eng {
namespace {

bool ttfReady() {
    static int state = 0;  // 0 unknown, 1 ready, -1 failed
    if (state == 0) {
        state = (TTF_WasInit() || TTF_Init() == 0) ? 1 : -1;
        if (state < 0) log::debugf("text", "no font renderer: %s", TTF_GetError());
    }
    return state > 0;
}

// Fonts stay open for the process: labels come and go, the few faces the game uses stay.
TTF_Font* openFont(const std::string& file, int points) {
    static auto* fonts = new std::map<std::pair<std::string, int>, TTF_Font*>();
    if (file.empty() || !ttfReady()) return nullptr;
    auto key = std::make_pair(file, points);
    auto it = fonts->find(key);
    if (it != fonts->end()) return it->second;
    TTF_Font* f = TTF_OpenFont(file.c_str(), points);
    if (!f) log::debugf("text", "cannot open font %s: %s", file.c_str(), TTF_GetError());
    (*fonts)[key] = f;
    return f;
}

}  // namespace

// GCC says __SANITIZE_ADDRESS__, clang (the fuzz build) __has_feature(address_sanitizer).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FRUIT_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(FRUIT_ADDRESS_SANITIZER)
// Fontconfig's configuration parser loses one small block per process while loading its
// files, and the D-Bus client SDL's window start-up uses keeps one buffer to the end
// (nothing we can free); the leak checker of sanitised builds is told so. The list lives
// here because the engine is a static library: this file is linked into every program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif

std::string TextLabel::findFontFile(const std::string& family) {
    static auto* cache = new std::map<std::string, std::string>();
    auto it = cache->find(family);
    if (it != cache->end()) return it->second;
    std::string file;
    if (FcInit()) {
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pat, &result);
        if (match) {
            FcChar8* path = nullptr;
            FcChar8* found = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
                file = reinterpret_cast<const char*>(path);
            }
            if (FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch && found &&
                strcasecmp(reinterpret_cast<const char*>(found), family.c_str()) != 0) {
                log::debugf("text", "font %s not installed, using %s", family.c_str(),
                            reinterpret_cast<const char*>(found));
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    if (file.empty()) log::debugf("text", "no font found for %s", family.c_str());
    (*cache)[family] = file;
    return file;
}

TextLabel::TextLabel() { setAnchor({0.5f, 0.5f}); }

TextLabel* TextLabel::create(const std::string& text, const std::string& family, float size) {
    auto* l = new TextLabel();
    l->text_ = text;
    l->setFont(family, size);
    return l;
}

TextLabel* TextLabel::createDefault(const std::string& text) { return create(text, kDefaultFamily, kDefaultSize); }

void TextLabel::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void TextLabel::setFont(const std::string& family, float size) {
    family_ = family.empty() ? kDefaultFamily : family;
    fontSize_ = size > 0 && std::isfinite(size) ? size : kDefaultSize;
    if (fontSize_ > kMaxSize) {
        // A damaged layout must not make the font renderer build glyphs of gigabytes.
        log::debugf("text", "font size %g is too large, using %g", double(fontSize_), double(kMaxSize));
        fontSize_ = kMaxSize;
    }
    fontFile_ = findFontFile(family_);
    relayout();
}

void TextLabel::relayout() {
    dirty_ = true;
    texture_.reset();
    TTF_Font* font = openFont(fontFile_, int(std::lround(fontSize_)));
    int w = 0, h = 0;
    if (font) {
        if (text_.empty()) {
            h = TTF_FontHeight(font);
        } else if (TTF_SizeUTF8(font, text_.c_str(), &w, &h) != 0) {
            w = h = 0;
        }
    }
    setSize(Size(float(w), float(h)));
}

void TextLabel::draw(Renderer& r, const Affine& world, Color4 color) const {
    if (dirty_ || (texture_ && !texture_->sdl())) {
        // Rendered at the first draw after a change (or after the renderer changed), when a
        // renderer surely exists.
        dirty_ = false;
        texture_.reset();
        TTF_Font* font = openFont(fontFile_, int(std::lround(fontSize_)));
        if (font && !text_.empty()) {
            SDL_Surface* s = TTF_RenderUTF8_Blended(font, text_.c_str(), SDL_Color{255, 255, 255, 255});
            if (s) {
                texture_ = Texture::createFromSurface(&r, s);
                SDL_FreeSurface(s);
            } else {
                log::debugf("text", "cannot render text: %s", TTF_GetError());
            }
        }
    }
    if (!texture_ || !texture_->sdl()) return;
    Color4 c{uint8_t(textColor_.r * color.r / 255), uint8_t(textColor_.g * color.g / 255),
             uint8_t(textColor_.b * color.b / 255), color.a};
    r.drawRect(texture_->sdl(), world, Rect(0, 0, size().width, size().height), Rect(0, 0, 1, 1), c);
}

}  // namespace eng
