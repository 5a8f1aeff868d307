/*
 * Turns JSON frame lists into named sprite frames on a texture and keeps them in one cache for the
 * process. A list is read, parsed and walked by addFrames, which brings each rectangle to sheet
 * pixels, checks it and gives the frame a mesh in shares of that rectangle. Frames store their
 * rectangle divided by density, so it can follow a texture that is remade at another one. Lists
 * that came from files are remembered with their texture, and reloadMeshes reads them again after
 * such a change.
 */
#include "engine/sprite_frames.h"

#include <rapidjson/error/en.h>

#include <algorithm>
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

// A true result promises that "frames" is there and is an object; addFrames dereferences it
// without another check.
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
// The largest mesh a frame may have: a few convex pieces of a dozen corners each.
constexpr unsigned kMeshPointsMax = 1024;

}  // namespace

// The vertices are a flat x, y list in the list's own numbers, while r is already in sheet pixels,
// hence the scale. With r = {10, 20, 40, 50} and scale 1, the vertex (30, 45) becomes (0.5, 0.5).
// On failure out may be half filled, so the caller has to reset it.
bool readFrameMesh(const json::Value& mesh, const float r[4], float scale, Mesh& out) {
    const json::Value* vertices = json::member(mesh, "vertices");
    const json::Value* triangles = json::member(mesh, "triangles");
    if (!vertices || !triangles || !vertices->IsArray() || !triangles->IsArray()) return false;
    const unsigned n = vertices->Size() / 2;
    if (vertices->Size() % 2 != 0 || n < 3 || n > kMeshPointsMax) return false;
    if (triangles->Size() % 3 != 0 || triangles->Empty() || triangles->Size() > 3 * kMeshPointsMax) return false;
    // A corner may sit on the rectangle's edge; the slack only covers the printed digits.
    constexpr float kSlack = 1e-3f;
    for (unsigned i = 0; i < n; ++i) {
        const json::Value& x = (*vertices)[2 * i];
        const json::Value& y = (*vertices)[2 * i + 1];
        if (!x.IsNumber() || !y.IsNumber()) return false;
        const float fx = (float(x.GetDouble()) * scale - r[0]) / r[2];
        const float fy = (float(y.GetDouble()) * scale - r[1]) / r[3];
        // Phrased as "not inside" so that a NaN is refused too. The slack is a share of the frame:
        // 1.0005 passes and is clamped to 1, 1.01 fails the whole mesh.
        if (!(fx >= -kSlack && fx <= 1 + kSlack && fy >= -kSlack && fy <= 1 + kSlack)) return false;
        out.points.push_back({std::clamp(fx, 0.f, 1.f), std::clamp(fy, 0.f, 1.f)});
    }
    for (const json::Value& t : triangles->GetArray()) {
        // IsUint refuses negative and fractional numbers, and the bound keeps each index within
        // the points read above.
        if (!t.IsUint() || t.GetUint() >= n) return false;
        out.indices.push_back(int(t.GetUint()));
    }
    return true;
}

// A missing entry is no error: the result is true with an empty rectangle. A bad one gives false
// and leaves out empty as well, so callers can log it and carry on. With r = {10, 20, 40, 50}, an
// opaque {20, 30, 20, 25} becomes {0.25, 0.2, 0.5, 0.5}.
bool readFrameOpaque(const json::Value& entry, const float r[4], float scale, Rect& out) {
    out = Rect();
    if (!json::member(entry, "opaque")) return true;
    float o[4];
    if (!json::numbers(entry, "opaque", o, 4)) return false;
    for (float& v : o) v *= scale;
    // Inside the frame's rectangle, and not empty.
    if (!(o[2] > 0 && o[3] > 0 && o[0] >= r[0] && o[1] >= r[1] && o[0] + o[2] <= r[0] + r[2] &&
          o[1] + o[3] <= r[1] + r[3])) {
        return false;
    }
    out = Rect((o[0] - r[0]) / r[2], (o[1] - r[1]) / r[3], o[2] / r[2], o[3] / r[3]);
    return true;
}

// The rectangle comes in texture pixels and is stored divided by density and scale: 100 pixels at
// density 2 and scale 1 are kept as 50. The texture, scale and design rectangle must be set before
// refreshUv, which reads all three through rect().
SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rect, std::string name, float scale) {
    auto* f = new SpriteFrame();
    f->texture_ = texture;
    f->scale_ = scale >= 1.f ? scale : 1.f;
    const float d = (texture ? float(texture->density()) : 1.f) * f->scale_;
    f->design_ = Rect(rect.origin.x / d, rect.origin.y / d, rect.size.width / d, rect.size.height / d);
    f->name_ = std::move(name);
    f->refreshUv();
    return f;
}

// Uses the texture's density of the moment, so a design width of 50 gives 50 pixels at density 1
// and 100 once the texture is remade at density 2.
Rect SpriteFrame::rect() const {
    const float d = (texture_ ? float(texture_->density()) : 1.f) * scale_;
    return Rect(design_.origin.x * d, design_.origin.y * d, design_.size.width * d, design_.size.height * d);
}

// Stamps the coordinates with the texture revision they belong to; Texture::recreateAll raises
// that number when sizes may have changed. A texture without a size leaves the old coordinates in
// place.
void SpriteFrame::refreshUv() const {
    uvRevision_ = Texture::revision();
    if (texture_ && texture_->width() > 0 && texture_->height() > 0) uv_ = texture_->uvOf(rect());
}

SpriteFrame* SpriteFrame::create(Texture* texture, std::string name) {
    Rect r = texture ? Rect(0, 0, float(texture->width()), float(texture->height())) : Rect();
    SpriteFrame* f = create(texture, r, std::move(name));
    f->whole_ = true;
    return f;
}

SpriteFrameCache& SpriteFrameCache::get() {
    // Never deleted, so static destruction at exit does not release the frames and their textures.
    static SpriteFrameCache* c = new SpriteFrameCache();
    return *c;
}

// The factor from a list's numbers to its sheet's pixels: 1, unless one of the two came from
// another density's set than the other (a density-2 file missing), whose numbers are exactly
// the density's multiple of the density-1 ones.
static float listToSheet(const std::string& listName, const Texture* texture) {
    if (!texture) return 1.f;
    const FileSystem& files = FileSystem::get();
    // The resolved path counts, since it tells which density's file was really picked. A density-1
    // list on a density-2 sheet gives 2, the reverse gives 0.5.
    const int listDensity = files.densityOf(files.resolve(listName));
    return float(texture->density()) / float(listDensity);
}

int SpriteFrameCache::addFramesFromFile(const std::string& listName, Texture* texture) {
    std::string text;
    if (!readList(listName, text)) return 0;
    const int added = addFrames(text, listName, texture, listToSheet(listName, texture));
    if (added > 0) remember(listName, texture);
    return added;
}

// Text has no file to read again, so it is taken at scale 1 and not remembered for reloadMeshes.
int SpriteFrameCache::addFramesFromText(const std::string& text, const std::string& listName, Texture* texture) {
    return addFrames(text, listName, texture, 1.f);
}

// With meshesOnly, frames already in the cache keep their identity and rectangle and only get a
// new mesh; unknown names are passed over. The result counts the frames added or updated.
int SpriteFrameCache::addFrames(const std::string& text, const std::string& listName, Texture* texture, float scale,
                                bool meshesOnly) {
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
        float r[4] = {0, 0, 0, 0};
        bool ok = json::numbers(it->value, "rect", r, 4);
        // Scaled before the check, because the bounds are the sheet's size in pixels.
        for (float& v : r) v *= scale;
        ok = ok && r[2] > 0 && r[3] > 0 && r[0] >= 0 && r[1] >= 0 && r[0] + r[2] <= tw && r[1] + r[3] <= th;
        if (!ok) {
            log::debugf("frames", "%s: frame %s has no usable rect, skipped", listName.c_str(), name.c_str());
            continue;
        }
        SpriteFrame* frame = nullptr;
        if (meshesOnly) {
            const auto known = frames_.find(name);
            // The name may since have been taken by a frame of another texture, which this list
            // must not change.
            if (known == frames_.end() || known->second->texture() != texture) continue;
            frame = known->second.get();
        } else {
            // A frame drawn for a larger sprite has more pixels than its sheet's density gives.
            float frameScale = 1.f;
            if (const rapidjson::Value* s = json::member(it->value, "scale"); s && s->IsNumber()) {
                frameScale = std::clamp(float(s->GetDouble()), 1.f, 8.f);
            }
            frame = SpriteFrame::create(texture, Rect(r[0], r[1], r[2], r[3]), name, frameScale);
        }
        Mesh m;
        if (const json::Value* mesh = json::member(it->value, "mesh"); mesh && !readFrameMesh(*mesh, r, scale, m)) {
            log::debugf("frames", "%s: frame %s has no usable mesh, drawn whole", listName.c_str(), name.c_str());
            // A failed read may have left some points behind.
            m = Mesh{};
        }
        // A rectangle found opaque in another density's pixels need not be in these.
        if (scale == 1.f && !readFrameOpaque(it->value, r, scale, m.opaque)) {
            log::debugf("frames", "%s: frame %s has no usable opaque rectangle, ignored", listName.c_str(),
                        name.c_str());
        }
        // Set even when empty, so that a reload also drops a mesh the new list no longer has.
        frame->setMesh(std::move(m));
        if (!meshesOnly) frames_[name] = frame;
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
    // Parses the text a second time; the document above only served to find the image.
    const int added = addFrames(text, listName, tex, listToSheet(listName, tex));
    if (added > 0) remember(listName, tex);
    return added;
}

// The pair is the key: one list used with two textures is kept twice, so that both sets of frames
// are refreshed.
void SpriteFrameCache::remember(const std::string& listName, Texture* texture) {
    for (const auto& list : lists_) {
        if (list.first == listName && list.second.get() == texture) return;
    }
    lists_.emplace_back(listName, texture);
}

// TextureCache::setDensity calls this after the textures are remade, and the order matters: the
// scale and the bounds come from each texture's present density and size. addFrames leaves lists_
// alone, so the loop may walk it meanwhile.
void SpriteFrameCache::reloadMeshes() {
    for (const auto& [listName, texture] : lists_) {
        std::string text;
        if (texture && readList(listName, text)) {
            addFrames(text, listName, texture.get(), listToSheet(listName, texture.get()), true);
        }
    }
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
// The frame's list stays remembered, but a reload does not bring the frame back, since it skips
// names not in the cache.
void SpriteFrameCache::remove(const std::string& name) { frames_.erase(name); }
void SpriteFrameCache::clear() {
    frames_.clear();
    lists_.clear();
}

// Works on textures that Texture::detachRenderer has already emptied, so it must run after that.
// Frames that have no texture at all are kept, while lists without one are dropped.
void SpriteFrameCache::forgetEmptied() {
    for (auto it = frames_.begin(); it != frames_.end();) {
        const Texture* t = it->second->texture();
        it = t && !t->sdl() ? frames_.erase(it) : std::next(it);
    }
    std::erase_if(lists_, [](const auto& list) { return !list.second || !list.second->sdl(); });
}

}  // namespace eng
