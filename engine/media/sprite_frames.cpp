#include "engine/sprite_frames.h"

#include <rapidjson/error/en.h>

#include <cmath>

#include "engine/files.h"
#include "engine/json_read.h"
#include "engine/log.h"

namespace eng {
namespace {

bool readList(const std::string& listName, std::string& text) {
    if (!FileSystem::get().exists(listName)) {
        log::debugf("frames", "frame list not found: %s", listName.c_str());
        return false;
    }
    text = FileSystem::get().readText(listName);
    return true;
}

bool parseList(const std::string& text, const std::string& listName, rapidjson::Document& doc) {
    json::parse(doc, text);
    if (doc.HasParseError()) {
        log::debugf("frames", "frame list %s is damaged at offset %zu: %s", listName.c_str(), doc.GetErrorOffset(),
                    rapidjson::GetParseError_En(doc.GetParseError()));
        return false;
    }
    if (!doc.IsObject() || !json::member(doc, "frames") || !json::member(doc, "frames")->IsObject()) {
        log::debugf("frames", "frame list %s has no frames", listName.c_str());
        return false;
    }
    return true;
}
}  // namespace

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rect, std::string name) {
    auto* f = new SpriteFrame();
    f->texture_ = texture;
    f->rect_ = rect;
    f->name_ = std::move(name);
    if (texture && texture->width() > 0 && texture->height() > 0) f->uv_ = texture->uvOf(rect);
    return f;
}

SpriteFrame* SpriteFrame::create(Texture* texture, std::string name) {
    Rect r = texture ? Rect(0, 0, float(texture->width()), float(texture->height())) : Rect();
    return create(texture, r, std::move(name));
}

SpriteFrameCache& SpriteFrameCache::get() {
    static SpriteFrameCache* c = new SpriteFrameCache();
    return *c;
}

int SpriteFrameCache::addFramesFromFile(const std::string& listName, Texture* texture) {
    std::string text;
    return readList(listName, text) ? addFramesFromText(text, listName, texture) : 0;
}

int SpriteFrameCache::addFramesFromText(const std::string& text, const std::string& listName, Texture* texture) {
    rapidjson::Document doc;
    if (!parseList(text, listName, doc)) return 0;
    if (!texture) {
        log::debugf("frames", "no texture for the frames of %s", listName.c_str());
        return 0;
    }
    const float tw = float(texture->width()), th = float(texture->height());
    int added = 0;
    const auto& frames = *json::member(doc, "frames");
    for (auto it = frames.MemberBegin(); it != frames.MemberEnd(); ++it) {
        std::string name(it->name.GetString(), it->name.GetStringLength());
        float r[4];
        bool ok = json::numbers(it->value, "rect", r, 4) && r[2] > 0 && r[3] > 0 && r[0] >= 0 && r[1] >= 0 &&
                  r[0] + r[2] <= tw && r[1] + r[3] <= th;
        if (!ok) {
            log::debugf("frames", "%s: frame %s has no usable rect, skipped", listName.c_str(), name.c_str());
            continue;
        }
        frames_[name] = SpriteFrame::create(texture, Rect(r[0], r[1], r[2], r[3]), name);
        ++added;
    }
    return added;
}

int SpriteFrameCache::addFramesFromFile(const std::string& listName) {
    std::string text;
    rapidjson::Document doc;
    if (!readList(listName, text) || !parseList(text, listName, doc)) return 0;
    std::string image = json::string(doc, "image");
    if (image.empty()) {
        log::debugf("frames", "frame list %s names no image", listName.c_str());
        return 0;
    }
    Texture* tex = TextureCache::get().load(image);
    if (!tex) return 0;
    return addFramesFromText(text, listName, tex);
}

void SpriteFrameCache::addFrame(const std::string& name, SpriteFrame* frame) {
    if (frame) frames_[name] = frame;
}

SpriteFrame* SpriteFrameCache::frame(const std::string& name) const {
    auto it = frames_.find(name);
    if (it == frames_.end()) {
        log::debugf("frames", "no frame named %s", name.c_str());
        return nullptr;
    }
    return it->second.get();
}

bool SpriteFrameCache::has(const std::string& name) const { return frames_.count(name) != 0; }
void SpriteFrameCache::remove(const std::string& name) { frames_.erase(name); }
void SpriteFrameCache::clear() { frames_.clear(); }

void SpriteFrameCache::forgetEmptied() {
    for (auto it = frames_.begin(); it != frames_.end();) {
        const Texture* t = it->second->texture();
        it = t && !t->sdl() ? frames_.erase(it) : std::next(it);
    }
}

}  // namespace eng
