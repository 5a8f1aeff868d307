#include "engine/texture.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/files.h"
#include "engine/image_file.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/sprite_frames.h"

namespace eng {
namespace {

unsigned textureRevision = 0;

std::unordered_set<Texture*>& liveTextures() {
    static auto* live = new std::unordered_set<Texture*>();
    return *live;
}

// The pixel formats the renderer takes textures in (empty without one).
std::vector<Uint32> uploadFormats(Renderer* r) {
    std::vector<Uint32> formats;
    SDL_RendererInfo info{};
    if (r && r->sdl() && SDL_GetRendererInfo(r->sdl(), &info) == 0) {
        formats.assign(info.texture_formats, info.texture_formats + info.num_texture_formats);
    }
    return formats;
}

// The surface in the format SDL_CreateTextureFromSurface would convert it to for a renderer
// that takes `formats` (the first plain format with alpha exactly when the surface has
// any), so that the conversion runs here, off the loop thread, and the texture is then made
// by a plain upload. The same conversion gives the same pixels. A surface the renderer takes
// as it is, or one with a colour key (SDL turns the key into alpha), is left as it is.
SDL_Surface* convertedForUpload(SDL_Surface* s, const std::vector<Uint32>& formats) {
    if (!s || formats.empty() || SDL_HasColorKey(s)) return s;
    if (std::find(formats.begin(), formats.end(), s->format->format) != formats.end()) return s;
    bool alpha = s->format->Amask != 0;
    if (const SDL_Palette* p = s->format->palette) {
        for (int i = 0; i < p->ncolors; ++i) alpha = alpha || p->colors[i].a != 255;
    }
    Uint32 target = formats.front();
    for (Uint32 f : formats) {
        if (!SDL_ISPIXELFORMAT_FOURCC(f) && bool(SDL_ISPIXELFORMAT_ALPHA(f)) == alpha) {
            target = f;
            break;
        }
    }
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, target, 0);
    if (!c) return s;  // SDL converts it when it makes the texture
    SDL_FreeSurface(s);
    return c;
}

}  // namespace

// ---------------------------------------------------------------- Texture

SDL_Texture* Texture::makeEmpty(SDL_Renderer* renderer) {
    // The SDL texture of a picture without pixels only stands for it in batches: its size is
    // the Texture's own, and one pixel costs no memory (a texture of the picture's size would
    // be allocated and cleared by SDL, at every game of the level report).
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

Texture* Texture::createFromSurface(Renderer* r, SDL_Surface* surface, const std::string& path, int density) {
    return surface ? make(r, surface, path, surfaceIsOpaque(surface), density) : nullptr;
}

bool Texture::surfaceIsOpaque(SDL_Surface* s) {
    if (!s || SDL_HasColorKey(s)) return false;
    Uint8 alphaMod = 255;
    if (SDL_GetSurfaceAlphaMod(s, &alphaMod) != 0 || alphaMod != 255) return false;
    const SDL_PixelFormat* f = s->format;
    if (f->palette) {
        for (int i = 0; i < f->palette->ncolors; ++i) {
            if (f->palette->colors[i].a != 255) return false;
        }
        return true;
    }
    if (f->Amask == 0) return true;
    if (f->BytesPerPixel != 4) return false;  // rare alpha layouts: blended, to be safe
    const Uint32 mask = f->Amask;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    bool opaque = true;
    for (int y = 0; y < s->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + size_t(y) * s->pitch);
        Uint32 all = mask;
        for (int x = 0; x < s->w; ++x) all &= row[x];
        opaque = all == mask;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return opaque;
}

Texture* Texture::make(Renderer* r, SDL_Surface* surface, const std::string& path, bool opaque, int density) {
    if (!r || !r->sdl()) {
        log::debugf("texture", "no renderer for '%s'", path.c_str());
        return nullptr;
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(r->sdl(), surface);
    if (!t) {
        log::debugf("texture", "cannot make a texture of '%s': %s", path.c_str(), SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    Renderer::markOpaque(t, opaque);
    auto* tex = new Texture();
    tex->sdl_ = t;
    tex->owner_ = r->sdl();
    tex->width_ = surface->w;
    tex->height_ = surface->h;
    tex->density_ = std::max(1, density);
    tex->opaque_ = opaque;
    tex->path_ = path;
    // Without a file the pixels could not be had again after a lost GPU context.
    if (path.empty()) tex->pixels_ = SDL_DuplicateSurface(surface);
    liveTextures().insert(tex);
    return tex;
}

Texture* Texture::makeSizeOnly(Renderer* r, int width, int height, const std::string& path, int density) {
    if (!r || !r->sdl()) {
        log::debugf("texture", "no renderer for '%s'", path.c_str());
        return nullptr;
    }
    SDL_Texture* t = makeEmpty(r->sdl());
    if (!t) {
        log::debugf("texture", "cannot make a texture of '%s': %s", path.c_str(), SDL_GetError());
        return nullptr;
    }
    auto* tex = new Texture();
    tex->sdl_ = t;
    tex->owner_ = r->sdl();
    tex->width_ = width;
    tex->height_ = height;
    tex->density_ = std::max(1, density);
    tex->sizeOnly_ = true;
    tex->path_ = path;
    liveTextures().insert(tex);
    return tex;
}

Texture* Texture::createRegion(Texture* sheet, const Rect& rect, const std::string& path) {
    if (!sheet || !sheet->sdl_ || rect.size.width <= 0 || rect.size.height <= 0 || rect.minX() < 0 || rect.minY() < 0 ||
        rect.maxX() > float(sheet->width_) || rect.maxY() > float(sheet->height_)) {
        return nullptr;
    }
    auto* tex = new Texture();
    tex->sheet_ = sheet->sheet_ ? sheet->sheet_ : RefPtr<Texture>(sheet);  // the texture that owns the pixels
    tex->sdl_ = sheet->sdl_;
    tex->owner_ = sheet->owner_;
    tex->width_ = int(rect.size.width);
    tex->height_ = int(rect.size.height);
    tex->density_ = sheet->density_;
    tex->path_ = path;
    tex->origin_ = sheet->origin_ + rect.origin;
    tex->uv_ = sheet->uvOf(rect);
    liveTextures().insert(tex);
    return tex;
}

Rect Texture::uvOf(const Rect& pixels) const {
    // Worked out in the pixels of the SDL texture, so a texture of its own gives exactly
    // pixels / size.
    const Texture& whole = sheet_ ? *sheet_ : *this;
    if (whole.width_ <= 0 || whole.height_ <= 0) return uv_;
    const float w = float(whole.width_), h = float(whole.height_);
    return Rect((origin_.x + pixels.minX()) / w, (origin_.y + pixels.minY()) / h, pixels.size.width / w,
                pixels.size.height / h);
}

Texture::~Texture() {
    liveTextures().erase(this);
    if (pixels_) SDL_FreeSurface(pixels_);
    // A region draws its sheet's texture; the sheet destroys it.
    if (sdl_ && !sheet_) {
        SDL_DestroyTexture(sdl_);
        Renderer::noteTextureChange();
    }
}

void Texture::releaseRenderer(SDL_Renderer* renderer) {
    if (!renderer) return;
    detachRenderer(renderer);
    TextureCache::get().forgetEmptied();
    SpriteFrameCache::get().forgetEmptied();
}

void Texture::detachRenderer(SDL_Renderer* renderer) {
    if (!renderer) return;
    for (Texture* t : liveTextures()) {
        if (t->owner_ == renderer && t->sdl_) {
            if (!t->sheet_) SDL_DestroyTexture(t->sdl_);
            t->sdl_ = nullptr;
        }
    }
    Renderer::noteTextureChange();
}

bool Texture::remake(Renderer& r) {
    FileSystem& files = FileSystem::get();
    // A file is read from its twin at the density now set (the same file when it has none).
    std::string path = path_;
    if (!pixels_ && !path_.empty()) {
        const std::string twin = files.atCurrentDensity(path_);
        if (!twin.empty()) path = twin;
    }
    const int density = path == path_ ? density_ : files.densityOf(path);
    // Its design size must hold at the new density, or its pictures' rectangles would not.
    auto fits = [&](int w, int h) { return w * density_ == width_ * density && h * density_ == height_ * density; };
    auto refuse = [&](int w, int h) {
        log::debugf("texture", "'%s' is %dx%d at density %d, not %dx%d at %d; left empty", path.c_str(), w, h, density,
                    width_, height_, density_);
    };
    if (sizeOnly_) {
        int w = width_ * density / density_, h = height_ * density / density_;
        std::string err;
        if (path != path_ && !image::loadSize(files.openResolved(path), path, w, h, err)) {
            log::debugf("texture", "cannot make '%s' again: %s", path.c_str(), err.c_str());
            return false;
        }
        if (!fits(w, h)) {
            refuse(w, h);
            return false;
        }
        sdl_ = makeEmpty(r.sdl());
        owner_ = r.sdl();
        if (sdl_) {
            width_ = w;
            height_ = h;
            density_ = density;
            path_ = path;
        }
        return sdl_ != nullptr;
    }
    SDL_Surface* s = pixels_;
    std::string err;
    if (!s && !path.empty()) s = image::load(files.openResolved(path), path, err);
    if (!s) {
        log::debugf("texture", "cannot make '%s' again: %s", path.c_str(), err.empty() ? "no pixels" : err.c_str());
        return false;
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(r.sdl(), s);
    if (t && !fits(s->w, s->h)) {
        // The file changed under it: its pictures' rectangles and sizes would no longer hold.
        refuse(s->w, s->h);
        SDL_DestroyTexture(t);
        t = nullptr;
    }
    if (t && path != path_) {
        width_ = s->w;
        height_ = s->h;
        density_ = density;
        path_ = path;
        opaque_ = surfaceIsOpaque(s);
    }
    if (s != pixels_) SDL_FreeSurface(s);
    if (!t) return false;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    Renderer::markOpaque(t, opaque_);
    sdl_ = t;
    owner_ = r.sdl();
    return true;
}

int Texture::recreateAll(Renderer& r, SDL_Renderer* previous) {
    if (!r.sdl()) return 0;
    auto ours = [&](const Texture* t) { return t->owner_ == previous || t->owner_ == r.sdl(); };
    int made = 0;
    // Textures of their own first: the regions then take their sheets' new textures.
    for (Texture* t : liveTextures()) {
        if (t->sheet_ || !ours(t)) continue;
        if (t->sdl_) SDL_DestroyTexture(t->sdl_);  // a device reset: its content is gone
        t->sdl_ = nullptr;
        made += t->remake(r) ? 1 : 0;
    }
    for (Texture* t : liveTextures()) {
        if (!t->sheet_ || !ours(t)) continue;
        t->sdl_ = t->sheet_->sdl_;
        t->owner_ = t->sheet_->owner_;
        if (const int d = t->sheet_->density_; d != t->density_) {
            // The sheet's twin has every rectangle at its own density's numbers.
            t->origin_ = t->origin_ * (float(d) / float(t->density_));
            t->width_ = t->width_ * d / t->density_;
            t->height_ = t->height_ * d / t->density_;
            t->density_ = d;
            const std::string twin = FileSystem::get().atCurrentDensity(t->path_);
            if (!twin.empty()) t->path_ = twin;
        }
        t->uv_ = t->sheet_->uvOf(Rect(t->origin_.x, t->origin_.y, float(t->width_), float(t->height_)));
        made += t->sdl_ ? 1 : 0;
    }
    ++textureRevision;
    Renderer::noteTextureChange();
    return made;
}

size_t Texture::liveCount() { return liveTextures().size(); }

unsigned Texture::revision() { return textureRevision; }

size_t Texture::liveBytes() {
    size_t bytes = 0;
    for (const Texture* t : liveTextures()) {
        if (t->sdl_ && !t->sheet_ && !t->sizeOnly_) bytes += size_t(t->width_) * size_t(t->height_) * 4;
    }
    return bytes;
}

Texture* Texture::owning(SDL_Texture* texture) {
    if (!texture) return nullptr;
    for (Texture* t : liveTextures()) {
        if (t->sdl_ == texture && !t->sheet_) return t;
    }
    return nullptr;
}

// ---------------------------------------------------------------- cache

struct TextureCache::Impl {
    struct Request {
        std::string name;
        std::string path;  // empty: did not resolve
        Completion done;
        SDL_Surface* surface = nullptr;
        bool needsDecode = true;
        bool decoded = false;
        bool preload = false;         // no completion: the texture only goes into the cache
        bool opaque = false;          // of the decoded surface, worked out on the worker
        bool sizeOnly = false;        // pixels were off when it was asked: only the size is read
        int width = 0, height = 0;    // of a size-only request, once read
        std::vector<Uint32> formats;  // the renderer's texture formats when it was asked
        std::string error;
    };

    Renderer* renderer = nullptr;  // non-owning; textures are made for it
    std::unordered_map<std::string, RefPtr<Texture>> byPath;
    // Packed pictures by their resolved path: the sheet's name and the rectangle in it; the
    // regions made of them so far (kept apart from byPath, so that switching packing off
    // finds the pictures' own textures).
    struct Packed {
        std::string sheet;
        Rect rect;
        Mesh mesh;  // a tight mesh, as shares of the rectangle; none when empty
    };
    std::unordered_map<std::string, Packed> packed;
    std::unordered_map<std::string, RefPtr<Texture>> regions;
    std::vector<std::string> packedLists;  // by name, read again when the density changes
    bool packedEnabled = true;
    bool loadingSheet = false;
    // Preloads not yet completed, by path (loop thread only).
    std::unordered_map<std::string, std::shared_ptr<Request>> preloading;
    // Every picture preload() was asked for since the last purge (resolved paths; a packed
    // picture's sheet): kept by purgeUnused() although nothing holds it yet.
    std::unordered_set<std::string> wanted;
    double budget = kDefaultCompletionBudget;
    bool preloadEnabled = true;
    bool pixelsEnabled = true;
    size_t decodedOnDemand = 0;

    mutable std::mutex mutex;
    std::condition_variable wake;                  // worker: something to decode
    std::condition_variable decodedCv;             // waiters: a decode finished
    std::deque<std::shared_ptr<Request>> inOrder;  // every request not yet completed
    std::deque<std::shared_ptr<Request>> toDecode;
    int decoding = 0;
    std::thread worker;

    void startWorker() {
        if (worker.joinable()) return;
        worker = std::thread([this] { run(); });
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return !toDecode.empty(); });
            auto req = toDecode.front();
            toDecode.pop_front();
            ++decoding;
            lock.unlock();
            std::string err;
            SDL_Surface* s = nullptr;
            int w = 0, h = 0;
            // Nothing here writes a log line: the reason goes with the request and is logged
            // on the loop thread when it completes.
            SDL_RWops* rw = FileSystem::get().openResolved(req->path, err);
            if (rw && req->sizeOnly) {
                image::loadSize(rw, req->path, w, h, err);
            } else if (rw) {
                s = image::load(rw, req->path, err);
            }
            const bool opaque = Texture::surfaceIsOpaque(s);
            s = convertedForUpload(s, req->formats);
            lock.lock();
            req->surface = s;
            req->width = w;
            req->height = h;
            req->opaque = opaque;
            req->error = std::move(err);
            req->decoded = true;
            --decoding;
            decodedCv.notify_all();
        }
    }

    // Queues a request in order; one that needs decoding goes to the worker.
    void queue(const std::shared_ptr<Request>& req) {
        req->sizeOnly = !pixelsEnabled;
        if (req->needsDecode && !req->sizeOnly) req->formats = uploadFormats(renderer);
        std::lock_guard lock(mutex);
        inOrder.push_back(req);
        if (req->needsDecode) {
            startWorker();
            toDecode.push_back(req);
            wake.notify_one();
        }
    }

    // True when a request for this path is not completed yet.
    bool requested(const std::string& path) {
        if (preloading.count(path)) return true;
        std::lock_guard lock(mutex);
        return std::any_of(inOrder.begin(), inOrder.end(), [&](const auto& r) { return r->path == path; });
    }

    // True when the worker has finished the request with something to make a texture of.
    static bool usable(const Request& req) { return req.decoded && (req.surface || req.width > 0); }

    // The texture of a finished request, made now and cached; what it was made of is used up
    // (null, and nothing cached, when it gave nothing).
    Texture* make(Request& req) {
        Texture* tex = nullptr;
        const int density = FileSystem::get().densityOf(req.path);
        if (req.surface) {
            tex = Texture::make(renderer, req.surface, req.path, req.opaque, density);
            SDL_FreeSurface(req.surface);
            req.surface = nullptr;
        } else if (req.width > 0) {
            tex = Texture::makeSizeOnly(renderer, req.width, req.height, req.path, density);
            req.width = req.height = 0;
        }
        // One asked for before pixels came back on is handed over but not cached.
        if (tex && (tex->hasPixels() || !pixelsEnabled)) byPath[req.path] = tex;
        return tex;
    }

    // The texture of a preload of this path that the worker has finished, made now (the
    // preload then finds it cached); null when there is none yet.
    Texture* makePreloaded(const std::string& path) {
        auto it = preloading.find(path);
        if (it == preloading.end()) return nullptr;
        {
            std::lock_guard lock(mutex);
            if (!usable(*it->second)) return nullptr;
        }
        return make(*it->second);
    }

    // Makes the texture of one finished request and calls its completion.
    void complete(Request& req) {
        Texture* tex = nullptr;
        if (req.preload) preloading.erase(req.path);
        if (req.path.empty()) {
            log::debugf("texture", "image not found: %s", req.name.c_str());
        } else if (auto it = byPath.find(req.path); it != byPath.end()) {
            tex = it->second.get();  // cached, or loaded meanwhile by another request
        } else if (usable(req)) {
            tex = make(req);
        } else {
            log::debugf("texture", "cannot decode %s: %s", req.path.c_str(), req.error.c_str());
        }
        if (req.surface) {
            SDL_FreeSurface(req.surface);
            req.surface = nullptr;
        }
        if (req.done) req.done(tex);
    }

    // Completes finished requests in order; with `budget` > 0 it stops once that many
    // seconds have gone (after at least one).
    int completeReady(double budgetSeconds) {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        int n = 0;
        for (;;) {
            std::shared_ptr<Request> req;
            {
                std::lock_guard lock(mutex);
                if (inOrder.empty() || !inOrder.front()->decoded) break;
                req = inOrder.front();
                inOrder.pop_front();
            }
            complete(*req);
            ++n;
            if (budgetSeconds > 0 && std::chrono::duration<double>(Clock::now() - start).count() >= budgetSeconds) {
                break;
            }
        }
        return n;
    }
};

TextureCache& TextureCache::get() {
    static TextureCache* c = new TextureCache();  // lives to the end of the process with its worker
    return *c;
}

TextureCache::TextureCache() : impl_(std::make_unique<Impl>()) {}
TextureCache::~TextureCache() = default;

void TextureCache::setRenderer(Renderer* renderer) { impl_->renderer = renderer; }
Renderer* TextureCache::renderer() const { return impl_->renderer; }

Texture* TextureCache::find(const std::string& name) const {
    if (!FileSystem::get().exists(name)) return nullptr;
    std::string path = FileSystem::get().resolve(name);
    if (path.empty()) return nullptr;
    if (packedSheet(path)) {
        auto r = impl_->regions.find(path);
        return r == impl_->regions.end() ? nullptr : r->second.get();
    }
    auto it = impl_->byPath.find(path);
    return it == impl_->byPath.end() ? nullptr : it->second.get();
}

Texture* TextureCache::load(const std::string& name) {
    if (name.empty()) return nullptr;
    std::string path = FileSystem::get().resolve(name);
    if (path.empty()) {
        log::debugf("texture", "image not found: %s", name.c_str());
        return nullptr;
    }
    if (Texture* t = loadPacked(path)) return t;
    auto it = impl_->byPath.find(path);
    if (it != impl_->byPath.end()) return it->second.get();
    if (Texture* t = loadPreloaded(path)) return t;
    ++impl_->decodedOnDemand;
    std::string err;
    Texture* t = nullptr;
    const int density = FileSystem::get().densityOf(path);
    if (!impl_->pixelsEnabled) {
        int w = 0, h = 0;
        if (!image::loadSize(FileSystem::get().openResolved(path), path, w, h, err)) {
            log::debugf("texture", "cannot decode %s: %s", path.c_str(), err.c_str());
            return nullptr;
        }
        t = Texture::makeSizeOnly(impl_->renderer, w, h, path, density);
    } else {
        SDL_Surface* s = image::load(FileSystem::get().openResolved(path), path, err);
        if (!s) {
            log::debugf("texture", "cannot decode %s: %s", path.c_str(), err.c_str());
            return nullptr;
        }
        t = Texture::createFromSurface(impl_->renderer, s, path, density);
        SDL_FreeSurface(s);
    }
    if (!t) return nullptr;
    impl_->byPath[path] = t;
    return t;
}

Texture* TextureCache::loadPreloaded(const std::string& path) { return impl_->makePreloaded(path); }

void TextureCache::loadAsync(const std::string& name, Completion done) {
    const std::string resolved =
        !name.empty() && FileSystem::get().exists(name) ? FileSystem::get().resolve(name) : std::string();
    if (const std::string* sheet = packedSheet(resolved)) {
        // The sheet comes instead; the picture is then a region of it (or, should the sheet
        // fail, its own file).
        loadAsync(*sheet, [this, name, done = std::move(done)](Texture*) { done(load(name)); });
        return;
    }
    auto req = std::make_shared<Impl::Request>();
    req->name = name;
    req->path = name.empty() ? std::string() : FileSystem::get().resolve(name);
    req->done = std::move(done);
    // Nothing to decode for an unknown name or a cached file; both still complete
    // asynchronously, so callers see one order of events whatever the cache holds.
    if (req->path.empty() || impl_->byPath.count(req->path)) {
        req->needsDecode = false;
        req->decoded = true;
    }
    impl_->queue(req);
}

void TextureCache::preload(const std::vector<std::string>& names) {
    if (!impl_->preloadEnabled) return;
    for (std::string name : names) {
        std::string path = name.empty() ? std::string() : FileSystem::get().resolve(name);
        if (const std::string* sheet = packedSheet(path)) {
            name = *sheet;  // a packed picture comes with its sheet
            path = FileSystem::get().resolve(name);
        }
        if (path.empty()) {
            log::debugf("texture", "image to preload not found: %s", name.c_str());
            continue;
        }
        impl_->wanted.insert(path);
        if (impl_->byPath.count(path) || impl_->requested(path)) continue;
        auto req = std::make_shared<Impl::Request>();
        req->name = name;
        req->path = path;
        req->preload = true;
        impl_->preloading[path] = req;
        impl_->queue(req);
    }
}

int TextureCache::runCompletions() { return impl_->completeReady(impl_->budget); }

void TextureCache::finishAll() {
    while (pending() > 0) {
        waitForDecodes();
        impl_->completeReady(0);
    }
}

void TextureCache::setPreloadEnabled(bool on) { impl_->preloadEnabled = on; }

void TextureCache::setPixelsEnabled(bool on) {
    if (on == impl_->pixelsEnabled) return;
    impl_->pixelsEnabled = on;
    if (!on) return;
    for (auto* map : {&impl_->byPath, &impl_->regions}) {
        for (auto it = map->begin(); it != map->end();) {
            it = it->second->hasPixels() ? std::next(it) : map->erase(it);
        }
    }
}

void TextureCache::setCompletionBudget(double seconds) { impl_->budget = std::max(0.0, seconds); }

size_t TextureCache::decodedOnDemand() const { return impl_->decodedOnDemand; }

size_t TextureCache::pending() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->inOrder.size();
}

void TextureCache::waitForDecodes() {
    std::unique_lock lock(impl_->mutex);
    impl_->decodedCv.wait(lock, [this] { return impl_->toDecode.empty() && impl_->decoding == 0; });
}

void TextureCache::remove(const std::string& name) {
    std::string path = FileSystem::get().resolve(name);
    if (path.empty()) return;
    impl_->byPath.erase(path);
    impl_->regions.erase(path);
}

void TextureCache::clear() {
    impl_->byPath.clear();
    impl_->regions.clear();
    // What was asked for before no longer says what the next screen wants.
    impl_->wanted.clear();
}

size_t TextureCache::purgeUnused() {
    size_t dropped = 0;
    // Regions first: each one holds its sheet. A region costs no pixels and is made again
    // from its sheet when asked for, so only its sheet needs to be wanted.
    // A picture without pixels costs no memory to keep, and making it again would read its
    // file's header again (the level report's every game).
    auto held = [](const RefPtr<Texture>& t) { return t->refCount() > 1 || !t->hasPixels(); };
    for (auto it = impl_->regions.begin(); it != impl_->regions.end();) {
        it = held(it->second) ? std::next(it) : (++dropped, impl_->regions.erase(it));
    }
    for (auto it = impl_->byPath.begin(); it != impl_->byPath.end();) {
        it = held(it->second) || impl_->wanted.count(it->first) ? std::next(it) : (++dropped, impl_->byPath.erase(it));
    }
    impl_->wanted.clear();
    return dropped;
}

size_t TextureCache::size() const { return impl_->byPath.size() + impl_->regions.size(); }

void TextureCache::forgetEmptied() {
    // Emptied textures would only draw nothing; a later load makes a fresh one.
    for (auto* map : {&impl_->byPath, &impl_->regions}) {
        for (auto it = map->begin(); it != map->end();) {
            it = it->second->sdl() ? std::next(it) : map->erase(it);
        }
    }
}

// ---------------------------------------------------------------- packed pictures

int TextureCache::addPackedPictures(const std::string& listName) {
    FileSystem& files = FileSystem::get();
    if (!files.exists(listName)) {
        log::debugf("texture", "list of packed pictures not found: %s", listName.c_str());
        return 0;
    }
    const std::string text = files.readText(listName);
    rapidjson::Document doc;
    json::parse(doc, text);
    const rapidjson::Value* frames = doc.HasParseError() || !doc.IsObject() ? nullptr : json::member(doc, "frames");
    const std::string sheet = frames ? json::string(doc, "image") : std::string();
    if (!frames || !frames->IsObject() || sheet.empty()) {
        log::debugf("texture", "list of packed pictures %s is damaged", listName.c_str());
        return 0;
    }
    if (std::find(impl_->packedLists.begin(), impl_->packedLists.end(), listName) == impl_->packedLists.end()) {
        impl_->packedLists.push_back(listName);
    }
    const std::string sheetPath = files.resolve(sheet);
    if (sheetPath.empty()) return 0;  // logged by resolve
    int added = 0;
    for (auto it = frames->MemberBegin(); it != frames->MemberEnd(); ++it) {
        const std::string picture(it->name.GetString(), it->name.GetStringLength());
        float r[4];
        const std::string path = files.exists(picture) ? files.resolve(picture) : std::string();
        if (path.empty() || path == sheetPath || !json::numbers(it->value, "rect", r, 4) || !(r[2] > 0) ||
            !(r[3] > 0)) {
            log::debugf("texture", "%s: packed picture %s skipped", listName.c_str(), picture.c_str());
            continue;
        }
        Mesh mesh;
        if (const json::Value* m = json::member(it->value, "mesh"); m && !readFrameMesh(*m, r, 1.f, mesh)) {
            log::debugf("texture", "%s: packed picture %s has no usable mesh, drawn whole", listName.c_str(),
                        picture.c_str());
            mesh = Mesh{};
        }
        if (!readFrameOpaque(it->value, r, 1.f, mesh.opaque)) {
            log::debugf("texture", "%s: packed picture %s has no usable opaque rectangle, ignored", listName.c_str(),
                        picture.c_str());
        }
        impl_->packed[path] = Impl::Packed{sheet, Rect(r[0], r[1], r[2], r[3]), std::move(mesh)};
        impl_->regions.erase(path);
        ++added;
    }
    return added;
}

void TextureCache::setPackedPicturesEnabled(bool on) { impl_->packedEnabled = on; }

void TextureCache::clearPackedPictures() {
    impl_->packed.clear();
    impl_->regions.clear();
    impl_->packedLists.clear();
}

int TextureCache::density() const { return FileSystem::get().density(); }

int TextureCache::setDensity(int density) {
    FileSystem& files = FileSystem::get();
    if (std::clamp(density, 1, 2) == files.density()) return 0;
    finishAll();  // nothing decoded at the old density arrives after the switch
    files.setDensity(density);
    Renderer* r = impl_->renderer;
    const int made = r && r->sdl() ? Texture::recreateAll(*r, r->sdl()) : 0;
    // The textures moved to their twins' files: the cache finds them by those now.
    for (auto* map : {&impl_->byPath, &impl_->regions}) {
        std::unordered_map<std::string, RefPtr<Texture>> moved;
        for (auto& [path, t] : *map) moved.emplace(t->path().empty() ? path : t->path(), t);
        *map = std::move(moved);
    }
    // The lists of packed pictures of the new set give their rectangles in its pixels.
    const std::vector<std::string> lists = std::move(impl_->packedLists);
    impl_->packed.clear();
    impl_->packedLists.clear();
    auto regions = std::move(impl_->regions);  // still right: they followed their sheets
    for (const std::string& list : lists) addPackedPictures(list);
    for (auto& [path, region] : regions) {
        if (!impl_->packed.count(path)) continue;
        region->mesh_ = impl_->packed[path].mesh;  // the new set's, from its own pixels
        impl_->regions[path] = region;
    }
    // The frames' meshes were computed from the old set's pixels: the new set has its own.
    SpriteFrameCache::get().reloadMeshes();
    log::debugf("texture", "pictures at density %d: %d textures made again", files.density(), made);
    return made;
}

std::string TextureCache::packedSheetOf(const std::string& name) const {
    const std::string path = FileSystem::get().exists(name) ? FileSystem::get().resolve(name) : std::string();
    const std::string* sheet = packedSheet(path);
    return sheet ? *sheet : std::string();
}

const std::string* TextureCache::packedSheet(const std::string& path) const {
    if (!impl_->packedEnabled || impl_->loadingSheet || path.empty()) return nullptr;
    auto it = impl_->packed.find(path);
    return it == impl_->packed.end() ? nullptr : &it->second.sheet;
}

Texture* TextureCache::loadPacked(const std::string& path) {
    const std::string* sheetName = packedSheet(path);
    if (!sheetName) return nullptr;
    if (auto r = impl_->regions.find(path); r != impl_->regions.end()) return r->second.get();
    // The sheet is an ordinary picture; while it loads, nothing counts as packed, so a list
    // that packs a sheet into a picture of its own cannot send this round in circles.
    impl_->loadingSheet = true;
    Texture* sheet = load(*sheetName);
    impl_->loadingSheet = false;
    Texture* region = sheet ? Texture::createRegion(sheet, impl_->packed[path].rect, path) : nullptr;
    if (!region) {
        log::debugf("texture", "packed picture %s not found in %s; decoding its own file", path.c_str(),
                    sheetName->c_str());
        impl_->packed.erase(path);
        return nullptr;
    }
    region->mesh_ = impl_->packed[path].mesh;
    impl_->regions[path] = region;
    return region;
}

}  // namespace eng
