#include "engine/text_label.h"

#include <SDL_ttf.h>
#include <rapidjson/document.h>

#include <cctype>
#include <cmath>
#include <map>

#include "engine/files.h"
#include "engine/json_read.h"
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

constexpr const char* kFontTable = "fonts/fonts.json";

// Fonts stay open for the process: labels come and go, the few faces the game uses stay.
// Each is read through the asset layer and keeps its file open while it lives.
TTF_Font* openFont(const std::string& file, int points) {
    static auto* fonts = new std::map<std::pair<std::string, int>, TTF_Font*>();
    if (file.empty() || !ttfReady()) return nullptr;
    const std::string path = FileSystem::get().resolve(file);
    if (path.empty()) return nullptr;  // logged by resolve
    auto key = std::make_pair(path, points);
    auto it = fonts->find(key);
    if (it != fonts->end()) return it->second;
    TTF_Font* f = TTF_OpenFontRW(FileSystem::get().openResolved(path), 1, points);
    if (!f) log::debugf("text", "cannot open font %s: %s", path.c_str(), TTF_GetError());
    (*fonts)[key] = f;
    return f;
}

std::string lowered(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The asset root's table of families (docs/formats.md, "Fonts"), read again when the asset
// layer changes. Families are matched without regard to case.
struct FontTable {
    uint64_t generation = ~uint64_t(0);
    std::string defaultFamily;
    std::map<std::string, std::string> files;  // lower-cased family -> file
    std::map<std::string, std::string> found;  // family asked -> file given (each logged once)
};

FontTable& fontTable() {
    static auto* table = new FontTable();
    FileSystem& files = FileSystem::get();
    if (table->generation == files.generation()) return *table;
    *table = FontTable{};
    table->generation = files.generation();
    if (!files.exists(kFontTable)) {
        log::debugf("text", "no font table %s in the asset root: text is not drawn", kFontTable);
        return *table;
    }
    rapidjson::Document doc;
    json::parse(doc, files.readText(kFontTable));
    const rapidjson::Value* families =
        !doc.HasParseError() && doc.IsObject() && json::string(doc, "format") == "fruit-fonts"
            ? json::member(doc, "families")
            : nullptr;
    if (!families || !families->IsObject()) {
        log::debugf("text", "font table %s is damaged: text is not drawn", kFontTable);
        return *table;
    }
    for (auto it = families->MemberBegin(); it != families->MemberEnd(); ++it) {
        const std::string file = it->value.IsString() ? it->value.GetString() : "";
        if (!FileSystem::isSafeName(file)) {
            log::debugf("text", "font table %s: family %s has no usable file", kFontTable, it->name.GetString());
            continue;
        }
        table->files[lowered(it->name.GetString())] = file;
    }
    table->defaultFamily = json::string(doc, "default");
    if (!table->files.count(lowered(table->defaultFamily))) {
        log::debugf("text", "font table %s names no default family it has", kFontTable);
        table->defaultFamily.clear();
    }
    return *table;
}

}  // namespace

// GCC says __SANITIZE_ADDRESS__, clang (the fuzz build) __has_feature(address_sanitizer).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FRUIT_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(FRUIT_ADDRESS_SANITIZER)
// The D-Bus client SDL's window start-up uses keeps one buffer to the end (nothing we can
// free); the leak checker of sanitised builds is told so. The list lives
// here because the engine is a static library: this file is linked into every program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

std::string TextLabel::findFontFile(const std::string& family) {
    FontTable& table = fontTable();
    if (auto it = table.found.find(family); it != table.found.end()) return it->second;
    std::string file;
    if (auto it = table.files.find(lowered(family)); it != table.files.end()) {
        file = it->second;
    } else if (!table.defaultFamily.empty()) {
        file = table.files[lowered(table.defaultFamily)];
        log::debugf("text", "font %s not installed, using %s", family.c_str(), table.defaultFamily.c_str());
    }
    if (file.empty()) log::debugf("text", "no font found for %s", family.c_str());
    table.found[family] = file;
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
    // At the pictures' density 2 the text is rendered at twice the font size, into the size
    // its density-1 metrics give (relayout): the same node, the pixels of the screen.
    const int density = TextureCache::get().density();
    if (dirty_ || (texture_ && !texture_->sdl()) || density != renderedDensity_) {
        // Rendered at the first draw after a change (or after the renderer or the density
        // changed), when a renderer surely exists.
        dirty_ = false;
        renderedDensity_ = density;
        texture_.reset();
        TTF_Font* font = openFont(fontFile_, int(std::lround(fontSize_ * float(density))));
        if (font && !text_.empty()) {
            SDL_Surface* s = TTF_RenderUTF8_Blended(font, text_.c_str(), SDL_Color{255, 255, 255, 255});
            if (s) {
                texture_ = Texture::createFromSurface(&r, s, {}, density);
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
