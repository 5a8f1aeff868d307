#pragma once
// Named rectangles of sprite-sheet textures, and the process-wide cache of them, fed from
// frame-list files (docs/formats.md). The cache is used from the game-loop thread only.
// A frame's rectangle is given in its sheet's pixels; it keeps it in design units (pixels
// over the sheet's density), so a frame keeps its size and place when its sheet is made
// again at another density (TextureCache::setDensity) and only its uv is worked out anew.
#include <map>
#include <string>
#include <vector>

#include "engine/json_read.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/renderer.h"
#include "engine/texture.h"

namespace eng {

class SpriteFrame : public Ref {
public:
    // `rect` is in pixels of the texture, origin at its top left. `scale` > 1: the frame's
    // picture has that many times the texture's density (drawn for a sprite shown that much
    // larger), and its design size is smaller by as much.
    static SpriteFrame* create(Texture* texture, const Rect& rect, std::string name = {}, float scale = 1.f);
    // The whole texture.
    static SpriteFrame* create(Texture* texture, std::string name = {});

    Texture* texture() const { return texture_.get(); }
    // In pixels of the texture as it is now.
    Rect rect() const;
    // Content size of a sprite showing the frame, in design units.
    Size size() const { return design_.size; }
    // The rectangle normalised to the texture (v = 0 at the top), as the renderer wants it.
    const Rect& uv() const {
        if (uvRevision_ != Texture::revision()) refreshUv();
        return uv_;
    }
    const std::string& name() const { return name_; }
    // The frame's tight mesh and opaque rectangle (from its frame list), null for a frame
    // that has neither. Both are shares of rect(), so they fit the frame at any density.
    // A frame showing a whole texture takes the texture's mesh (a packed picture's).
    const Mesh* mesh() const {
        if (!mesh_.empty()) return &mesh_;
        return whole_ && texture_ ? texture_->mesh() : nullptr;
    }
    void setMesh(Mesh mesh) { mesh_ = std::move(mesh); }

private:
    SpriteFrame() = default;
    void refreshUv() const;
    RefPtr<Texture> texture_;
    Rect design_;        // the rectangle over the texture's density (and the frame's scale)
    float scale_ = 1.f;  // pixels per texture pixel of design
    // Worked out once per revision of the textures: it is read at every draw.
    mutable Rect uv_{0, 0, 1, 1};
    mutable unsigned uvRevision_ = 0;
    std::string name_;
    Mesh mesh_;
    bool whole_ = false;  // shows the whole texture
};

// A frame's "mesh" member of a frame list or a list of packed pictures (docs/formats.md):
// vertices in the list's pixels, inside the frame's rectangle `rect` in the sheet's, `scale`
// the factor from the one to the other; index triples. Gives the mesh as shares of the
// rectangle, or false when it is malformed or leaves the rectangle.
bool readFrameMesh(const json::Value& mesh, const float rect[4], float scale, Mesh& out);
// A frame's "opaque" member of the same lists (the entry `entry` given): a rectangle in the
// list's pixels inside the frame's rectangle. Gives it as shares of the rectangle (empty
// when the entry has none), or false when it is malformed or leaves the rectangle.
bool readFrameOpaque(const json::Value& entry, const float rect[4], float scale, Rect& out);

class SpriteFrameCache {
public:
    static SpriteFrameCache& get();

    // Registers every frame of the frame list against `texture` (the sheet image named in
    // the list is not loaded). The list's numbers are in the pixels of its own sheet; a list
    // of another density's set than the texture's is scaled to the texture. A frame already
    // known by that name is replaced. Returns the number of frames registered; 0 and a log
    // line when the list is missing or damaged. Frames whose rectangle is malformed or leaves
    // the texture are skipped and logged; a frame whose mesh is malformed or leaves its
    // rectangle is drawn as its quad (logged), and one whose opaque rectangle is malformed or
    // leaves it hides nothing (logged). A list read against another density's sheet gives no
    // opaque rectangles: what is opaque in its pixels need not be in the sheet's.
    int addFramesFromFile(const std::string& listName, Texture* texture);
    // The same over the text of a list; `listName` only names it in log lines.
    int addFramesFromText(const std::string& text, const std::string& listName, Texture* texture);
    // The same, loading the sheet image the list names (resolved like any other image).
    int addFramesFromFile(const std::string& listName);
    void addFrame(const std::string& name, SpriteFrame* frame);

    // The frame of that name; null and a log line when it is not registered.
    SpriteFrame* frame(const std::string& name) const;
    // True when registered (no log line).
    bool has(const std::string& name) const;

    void remove(const std::string& name);
    void clear();
    // Drops the frames whose texture lost its renderer (called by Texture::releaseRenderer):
    // the sheets are loaded again for the next renderer.
    void forgetEmptied();
    // Reads the meshes of the frames of every list registered from a file again, from the
    // list the name finds now: after a switch of the pixel density (TextureCache::setDensity)
    // that is the new set's, whose meshes were computed from its own pixels. Rectangles and
    // sizes stay (the sets' numbers are exact multiples); a frame whose new list has no
    // usable mesh is drawn as its quad.
    void reloadMeshes();
    size_t size() const { return frames_.size(); }

private:
    SpriteFrameCache() = default;
    // `scale` takes the list's numbers to the texture's pixels. With meshesOnly, only the
    // meshes of frames already registered against the texture are set.
    int addFrames(const std::string& text, const std::string& listName, Texture* texture, float scale,
                  bool meshesOnly = false);
    std::map<std::string, RefPtr<SpriteFrame>> frames_;
    void remember(const std::string& listName, Texture* texture);
    // The lists registered from files, with the texture their frames show.
    std::vector<std::pair<std::string, RefPtr<Texture>>> lists_;
};

}  // namespace eng
