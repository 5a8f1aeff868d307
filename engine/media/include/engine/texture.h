#pragma once
// Images on the GPU side of the renderer, and the cache that loads them by file name.
//
// Names resolve through the search folders (FileSystem); the cache is keyed by the resolved
// path, so two names that find the same file share one texture. Images are PNG or JPEG
// files, decoded by engine/image_file.h as their extension says. A missing, refused or
// damaged image is logged once and gives no texture, never a crash or a hang.
//
// Asynchronous loads decode on one worker thread into a surface; the texture is made and
// the completion called on the game-loop thread, from runCompletions(), which the director
// calls at the start of every step. Making textures (an upload to the GPU) is the part of
// a load that costs the loop thread, so one call makes only as many as fit in a small time
// budget and leaves the rest to the next steps; a frame never pays for a whole batch of
// pictures at once. Preloads decode pictures a screen will need before it is built, so that
// building it finds them cached.
//
// Pictures that are drawn together can be packed into one sheet at build time, so that they
// share one SDL texture and go out in one draw call. The game still names each picture by
// its own file: a list of packed pictures (addPackedPictures) tells the cache which sheet
// holds which file, and the cache then gives such a file as a region of its sheet: a
// texture of the picture's size whose pixels are a rectangle of the sheet's (uv()).
//
// Textures belong to the SDL renderer they were made for. When a driver destroys its
// renderer for good it calls releaseRenderer() first: every texture of it is emptied (it
// keeps its size and draws nothing) and the cache forgets them. When the GPU side is lost
// but the game goes on (Android's lost GL context, SDL_RENDER_DEVICE_RESET, or a renderer
// replaced by a new one), recreateAll() makes every live texture again for the renderer:
// those from files read their file again through the asset layer, those made from a
// surface (text labels) from the copy of their pixels they keep, and regions draw their
// sheet's new texture. Every Texture object stays the same, so nodes, frames and caches
// that hold one draw as before at the next frame.
//
// Pixel density: a picture of the density-2 set (FileSystem, "2x") has twice the pixels of
// its density-1 twin in each direction and the same size in design units. A texture keeps
// its pixels (width(), height(), the numbers of its frame lists and uvOf) apart from its
// design size (size() = pixels / density), which is what nodes, layouts and hit tests see,
// so a game plays the same at either density and only the pixels drawn differ.
// setDensity() switches the whole set through recreateAll(): every texture from a file is
// read again from its twin at the new density (its design size stays; a region's rectangle
// follows its sheet's), and frames work their uv out again.
//
// A process that never looks at a frame (the level report's games) can switch pixels off
// (setPixelsEnabled): pictures are then made from the size in their file's header alone,
// without decoding, as textures of that size with nothing in them, so every size, region,
// frame and layout is what it would be and only what would be drawn differs.
#include <SDL.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/ref.h"
#include "engine/renderer.h"

namespace eng {

class Renderer;

class Texture : public Ref {
public:
    // Makes a texture of the surface for the renderer (the surface stays the caller's). Null
    // when there is no renderer or SDL refuses.
    static Texture* createFromSurface(Renderer* renderer, SDL_Surface* surface, const std::string& path = {},
                                      int density = 1);
    // True when every pixel of the surface has alpha 255 (no alpha channel, or a full one
    // everywhere, and no colour key): such a texture is drawn without blending.
    static bool surfaceIsOpaque(SDL_Surface* surface);
    // A texture that shows a rectangle of a sheet (in the sheet's pixels, origin at its top
    // left, inside the sheet): it has the rectangle's size, draws the sheet's SDL texture
    // and keeps the sheet alive. Null for no sheet or a rectangle that leaves it.
    static Texture* createRegion(Texture* sheet, const Rect& rect, const std::string& path = {});

    // Null once its renderer has gone. A region gives its sheet's.
    SDL_Texture* sdl() const { return sdl_; }
    // Where its pixels lie in sdl(), normalised (v = 0 at the top): (0, 0, 1, 1) for a
    // texture of its own.
    const Rect& uv() const { return uv_; }
    // The normalised rectangle of sdl() that shows these pixels of this texture.
    Rect uvOf(const Rect& pixels) const;
    // The sheet a region shows part of; null for a texture of its own.
    Texture* sheet() const { return sheet_.get(); }
    // A region's tight mesh, from its list of packed pictures (shares of the region; the
    // renderer's Mesh); null for none.
    const Mesh* mesh() const { return mesh_.empty() ? nullptr : &mesh_; }
    bool opaque() const { return opaque_; }
    // In its own pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    // Pixels per design unit (1 or 2).
    int density() const { return density_; }
    // In design units: the pixels over the density.
    Size size() const { return {float(width_) / float(density_), float(height_) / float(density_)}; }
    // The resolved file it was loaded from (empty for made textures).
    const std::string& path() const { return path_; }
    // False for a picture made from its size alone (TextureCache::setPixelsEnabled), and for
    // a region of one.
    bool hasPixels() const { return sheet_ ? sheet_->hasPixels() : !sizeOnly_; }

    // Empties every live texture made for `renderer` (drivers call it before destroying it).
    static void releaseRenderer(SDL_Renderer* renderer);
    // Destroys the SDL textures made for `renderer` and leaves their Texture objects empty,
    // to be remade by recreateAll() (the caches keep them).
    static void detachRenderer(SDL_Renderer* renderer);
    // Makes every live texture that belonged to `previous` (emptied or not) or to the
    // renderer again for `renderer`, and returns how many; one whose file can no longer be
    // read stays empty (logged). previous may be the renderer itself (a device reset).
    static int recreateAll(Renderer& renderer, SDL_Renderer* previous);
    // Live texture objects (tests).
    static size_t liveCount();
    // Raised whenever textures may have new pixel sizes (recreateAll): frames compare it
    // to work their uv out again.
    static unsigned revision();
    // Bytes of pixels the live textures with pixels of their own hold on the GPU side
    // (4 a pixel; regions share their sheet's; tests and benchmarks).
    static size_t liveBytes();
    // The live texture object that owns this SDL texture (null for none; tests and
    // benchmarks name draw calls by it).
    static Texture* owning(SDL_Texture* texture);

private:
    friend class TextureCache;
    Texture() = default;
    ~Texture() override;
    // createFromSurface with the opacity known (the loader works it out on its thread).
    static Texture* make(Renderer* renderer, SDL_Surface* surface, const std::string& path, bool opaque,
                         int density = 1);
    // A texture of that size with nothing in it, for the picture at `path`.
    static Texture* makeSizeOnly(Renderer* renderer, int width, int height, const std::string& path, int density = 1);
    // The one-pixel SDL texture of a picture made from its size alone (nothing is drawn of it).
    static SDL_Texture* makeEmpty(SDL_Renderer* renderer);
    // The SDL texture again from the file or the kept pixels, for `renderer`.
    bool remake(Renderer& renderer);
    SDL_Texture* sdl_ = nullptr;
    SDL_Renderer* owner_ = nullptr;
    // The pixels of a texture that has no file, kept for recreateAll() (owned).
    SDL_Surface* pixels_ = nullptr;
    int width_ = 0, height_ = 0;
    int density_ = 1;
    bool opaque_ = false;
    bool sizeOnly_ = false;  // made from its file's size, without its pixels
    std::string path_;
    RefPtr<Texture> sheet_;  // a region's; it owns sdl_
    Vec2 origin_;            // of a region, in the sheet's pixels
    Rect uv_{0, 0, 1, 1};
    Mesh mesh_;  // of a region
};

class TextureCache {
public:
    static TextureCache& get();

    // The renderer the cache makes its textures for (non-owning; null: none, and loads
    // fail). The owner of the frame loop hands it the one its drivers draw with.
    void setRenderer(Renderer* renderer);
    Renderer* renderer() const;

    // The cached texture of the file, loading it now if needed; null when the name does not
    // resolve, the image cannot be decoded or there is no renderer (logged).
    Texture* load(const std::string& name);
    // Already loaded (no load, no log).
    Texture* find(const std::string& name) const;

    using Completion = std::function<void(Texture*)>;
    // Decodes on the worker; `done` runs on the game-loop thread with the texture or null.
    // A file already in the cache completes at the next runCompletions() without decoding.
    void loadAsync(const std::string& name, Completion done);
    // Decodes these pictures on the worker and caches their textures as they arrive, with no
    // completion (names already cached or on their way are not decoded again; an unknown name
    // is logged). A load() that comes first takes a finished decode over instead of decoding
    // again. Every picture named, cached or not, is wanted until the next purgeUnused().
    void preload(const std::vector<std::string>& names);
    // Off: preload() does nothing, and every picture decodes when it is first used (for
    // comparisons). On by default.
    void setPreloadEnabled(bool on);
    // Makes the textures of finished decodes and calls their completions, in order of
    // request, until the completion budget is used up (always at least one). Returns the
    // number of requests completed.
    int runCompletions();
    // Seconds of loop-thread time one runCompletions() may spend (0: no limit).
    void setCompletionBudget(double seconds);
    static constexpr double kDefaultCompletionBudget = 0.004;
    // Requests not yet completed (queued, decoding or waiting for runCompletions).
    size_t pending() const;
    // Blocks until the worker has decoded everything requested so far (tests, shutdown);
    // completions still wait for runCompletions().
    void waitForDecodes();
    // Waits for every request and completes them all now, whatever the budget (tests).
    void finishAll();
    // Pictures load() has decoded on the calling thread since the start (tests and
    // benchmarks: a screen whose pictures were preloaded decodes none).
    size_t decodedOnDemand() const;
    // Off: every picture loaded from then on (by load, loadAsync or preload) is made from the
    // size its file's header gives, with no pixels decoded (hasPixels() false), for a process
    // that draws nothing. A damaged file whose header holds is not noticed then. Switching
    // back on forgets the cached pictures without pixels, so that a load after it decodes
    // (frames and nodes that hold one keep it). On by default.
    void setPixelsEnabled(bool on);

    // Registers the pictures of a list of packed pictures: a frame list (docs/formats.md)
    // whose "image" is the sheet and whose frames are named by the pictures' paths from the
    // asset root. From then on load() and find() give each such picture as a region of its
    // sheet (loading the sheet, once, if need be) and preload() and loadAsync() ask for the
    // sheet instead. A picture whose sheet cannot be loaded, or whose rectangle does not fit
    // it, is decoded from its own file (logged). Returns the number registered; 0 and a log
    // line for a missing or damaged list.
    int addPackedPictures(const std::string& listName);
    // Off: every picture decodes from its own file, as if nothing were packed (comparisons).
    // On by default. Regions already handed out keep drawing.
    void setPackedPicturesEnabled(bool on);
    // The name of the sheet that holds the picture ("" when none does, or packing is off).
    std::string packedSheetOf(const std::string& name) const;
    // Forgets every registered packed picture (and the regions made of them).
    void clearPackedPictures();

    // Switches the pictures to another density's set (1 or 2; FileSystem::setDensity):
    // finishes what is on its way, then makes every live texture again from its twin at
    // that density (Texture::recreateAll) and reads the lists of packed pictures again.
    // Design sizes stay. Returns the textures made; 0 when nothing changed.
    int setDensity(int density);
    int density() const;

    // Forgets every cached texture that nothing else holds (no node, frame, region or other
    // owner), that has pixels (one made from its size alone costs nothing to keep) and that no
    // preload() since the last purge asked for, and returns how many: the
    // director calls it when a scene replaces another, so a screen's pictures live as long as
    // the screen or the frames that show them, and the pictures preloaded for the screens a
    // screen leads to wait in the cache. Decodes under way are not touched.
    size_t purgeUnused();

    void remove(const std::string& name);
    // Forgets every cached texture (nodes that use one keep it alive) and the preloads asked
    // for since the last purge.
    void clear();
    size_t size() const;

    // Drops the textures whose renderer has gone (called by Texture::releaseRenderer).
    void forgetEmptied();

    ~TextureCache();

private:
    TextureCache();
    // The texture of a finished preload of the file, made now; null when there is none.
    Texture* loadPreloaded(const std::string& path);
    // The region of the sheet that holds this picture (resolved path), made now; null when
    // it is not packed or cannot be had from its sheet.
    Texture* loadPacked(const std::string& path);
    // The packed picture's sheet by name; null when the picture is not packed.
    const std::string* packedSheet(const std::string& path) const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
