#include "engine/texture.h"

#include <SDL_image.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/sprite_frames.h"

namespace eng {
namespace {

std::unordered_set<Texture*>& liveTextures() {
    static auto* live = new std::unordered_set<Texture*>();
    return *live;
}

void initImageLoaders() {
    static bool done = false;
    if (done) return;
    done = true;
    int want = IMG_INIT_PNG | IMG_INIT_JPG;
    if ((IMG_Init(want) & want) != want) log::debugf("texture", "image loaders incomplete: %s", IMG_GetError());
}

}  // namespace

// ---------------------------------------------------------------- Texture

Texture* Texture::createFromSurface(SDL_Surface* surface, const std::string& path) {
    return surface ? make(surface, path, surfaceIsOpaque(surface)) : nullptr;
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

Texture* Texture::make(SDL_Surface* surface, const std::string& path, bool opaque) {
    Renderer* r = Director::get().renderer();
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
    Renderer::noteTextureChange();
    auto* tex = new Texture();
    tex->sdl_ = t;
    tex->owner_ = r->sdl();
    tex->width_ = surface->w;
    tex->height_ = surface->h;
    tex->opaque_ = opaque;
    tex->path_ = path;
    liveTextures().insert(tex);
    return tex;
}

Texture::~Texture() {
    liveTextures().erase(this);
    if (sdl_) {
        SDL_DestroyTexture(sdl_);
        Renderer::noteTextureChange();
    }
}

void Texture::releaseRenderer(SDL_Renderer* renderer) {
    if (!renderer) return;
    for (Texture* t : liveTextures()) {
        if (t->owner_ == renderer && t->sdl_) {
            SDL_DestroyTexture(t->sdl_);
            t->sdl_ = nullptr;
            Renderer::noteTextureChange();
        }
    }
    TextureCache::get().forgetEmptied();
    SpriteFrameCache::get().forgetEmptied();
}

size_t Texture::liveCount() { return liveTextures().size(); }

// ---------------------------------------------------------------- cache

struct TextureCache::Impl {
    struct Request {
        std::string name;
        std::string path;  // empty: did not resolve
        Completion done;
        SDL_Surface* surface = nullptr;
        bool needsDecode = true;
        bool decoded = false;
        std::string error;
    };

    std::unordered_map<std::string, RefPtr<Texture>> byPath;

    mutable std::mutex mutex;
    std::condition_variable wake;                  // worker: something to decode
    std::condition_variable decodedCv;             // waiters: a decode finished
    std::deque<std::shared_ptr<Request>> inOrder;  // every request not yet completed
    std::deque<std::shared_ptr<Request>> toDecode;
    int decoding = 0;
    std::thread worker;

    void startWorker() {
        if (worker.joinable()) return;
        initImageLoaders();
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
            SDL_Surface* s = IMG_Load(req->path.c_str());
            std::string err = s ? std::string() : std::string(IMG_GetError());
            lock.lock();
            req->surface = s;
            req->error = std::move(err);
            req->decoded = true;
            --decoding;
            decodedCv.notify_all();
        }
    }
};

TextureCache& TextureCache::get() {
    static TextureCache* c = new TextureCache();  // lives to the end of the process with its worker
    return *c;
}

TextureCache::TextureCache() : impl_(std::make_unique<Impl>()) {}
TextureCache::~TextureCache() = default;

Texture* TextureCache::find(const std::string& name) const {
    if (!FileSystem::get().exists(name)) return nullptr;
    std::string path = FileSystem::get().resolve(name);
    if (path.empty()) return nullptr;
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
    auto it = impl_->byPath.find(path);
    if (it != impl_->byPath.end()) return it->second.get();
    initImageLoaders();
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        log::debugf("texture", "cannot decode %s: %s", path.c_str(), IMG_GetError());
        return nullptr;
    }
    Texture* t = Texture::createFromSurface(s, path);
    SDL_FreeSurface(s);
    if (!t) return nullptr;
    impl_->byPath[path] = t;
    return t;
}

void TextureCache::loadAsync(const std::string& name, Completion done) {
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
    std::lock_guard lock(impl_->mutex);
    impl_->inOrder.push_back(req);
    if (req->needsDecode) {
        impl_->startWorker();
        impl_->toDecode.push_back(req);
        impl_->wake.notify_one();
    }
}

int TextureCache::runCompletions() {
    std::deque<std::shared_ptr<Impl::Request>> ready;
    {
        std::lock_guard lock(impl_->mutex);
        while (!impl_->inOrder.empty() && impl_->inOrder.front()->decoded) {
            ready.push_back(impl_->inOrder.front());
            impl_->inOrder.pop_front();
        }
    }
    for (auto& req : ready) {
        Texture* tex = nullptr;
        if (req->path.empty()) {
            log::debugf("texture", "image not found: %s", req->name.c_str());
        } else if (auto it = impl_->byPath.find(req->path); it != impl_->byPath.end()) {
            tex = it->second.get();  // cached, or loaded meanwhile by another request
        } else if (req->surface) {
            tex = Texture::createFromSurface(req->surface, req->path);
            if (tex) impl_->byPath[req->path] = tex;
        } else {
            log::debugf("texture", "cannot decode %s: %s", req->path.c_str(), req->error.c_str());
        }
        if (req->surface) {
            SDL_FreeSurface(req->surface);
            req->surface = nullptr;
        }
        if (req->done) req->done(tex);
    }
    return int(ready.size());
}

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
    if (!path.empty()) impl_->byPath.erase(path);
}

void TextureCache::clear() { impl_->byPath.clear(); }

size_t TextureCache::size() const { return impl_->byPath.size(); }

void TextureCache::forgetEmptied() {
    // Emptied textures would only draw nothing; a later load makes a fresh one.
    for (auto it = impl_->byPath.begin(); it != impl_->byPath.end();) {
        it = it->second->sdl() ? std::next(it) : impl_->byPath.erase(it);
    }
}

}  // namespace eng
