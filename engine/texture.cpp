/*
 * Turns image files into SDL textures and shares them by resolved path. A synchronous load decodes
 * and uploads on the spot; an asynchronous one goes through a worker thread that only decodes, and
 * the upload, the cache entry and the callback wait for runCompletions. The path map is used
 * without a lock, so calls that touch it belong on one thread, while the request queues are shared
 * under the mutex. A set of live textures lets releaseRenderer drop one renderer's handles while
 * the Texture objects live on.
 */
#include "engine/texture.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/director.h"
#include "engine/files.h"
#include "engine/image_file.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/sprite_frames.h"

namespace eng {
namespace {

// The set is allocated once and never deleted, so a Texture destroyed during static teardown can
// still erase itself from it.
std::unordered_set<Texture*>& liveTextures() {
    static auto* live = new std::unordered_set<Texture*>();
    return *live;
}

}  // namespace

// ---------------------------------------------------------------- Texture

Texture* Texture::createFromSurface(SDL_Surface* surface, const std::string& path) {
    if (!surface) return nullptr;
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
    auto* tex = new Texture();
    tex->sdl_ = t;
    tex->owner_ = r->sdl();
    tex->width_ = surface->w;
    tex->height_ = surface->h;
    tex->path_ = path;
    liveTextures().insert(tex);
    return tex;
}

Texture::~Texture() {
    liveTextures().erase(this);
    // The handle is already null if releaseRenderer got to it first, which prevents a second
    // destroy.
    if (sdl_) SDL_DestroyTexture(sdl_);
}

void Texture::releaseRenderer(SDL_Renderer* renderer) {
    if (!renderer) return;
    for (Texture* t : liveTextures()) {
        if (t->owner_ == renderer && t->sdl_) {
            SDL_DestroyTexture(t->sdl_);
            t->sdl_ = nullptr;
        }
    }
    // This has to wait until the loop is over: dropping a cache entry can delete a Texture, whose
    // destructor erases from the set being walked.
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
        // Owned by the request from the end of the decode until runCompletions frees it.
        SDL_Surface* surface = nullptr;
        bool needsDecode = true;
        bool decoded = false;
        std::string error;
    };

    std::unordered_map<std::string, RefPtr<Texture>> byPath;

    // Guards both queues, the decoding count and the result fields of queued requests; byPath is
    // not covered.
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
            // The decode runs unlocked so that loadAsync and runCompletions need not wait for it.
            // The path can be read here because it does not change once the request is queued.
            lock.unlock();
            std::string err;
            SDL_Surface* s = image::load(req->path, err);
            lock.lock();
            req->surface = s;
            req->error = std::move(err);
            // Set under the same lock as surface and error, so a request seen as decoded has its
            // result complete.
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
    std::string err;
    SDL_Surface* s = image::load(path, err);
    if (!s) {
        log::debugf("texture", "cannot decode %s: %s", path.c_str(), err.c_str());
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
        // Only the finished requests at the front are taken, which keeps callbacks in request
        // order. With A, B and C queued and only B and C decoded, this takes none; once A is
        // decoded, the next call takes all three.
        while (!impl_->inOrder.empty() && impl_->inOrder.front()->decoded) {
            ready.push_back(impl_->inOrder.front());
            impl_->inOrder.pop_front();
        }
    }
    // The lock is released by now, so a callback may call loadAsync or pending without deadlock. A
    // request it adds waits for the next call.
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
        // Two requests for one uncached file can both be decoded. The second then finds the first
        // one's texture in the cache, and its own surface still has to be freed here.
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
    // An empty queue is not enough, since the worker takes a request off it before decoding.
    // Completions are not run here; that still needs runCompletions.
    impl_->decodedCv.wait(lock, [this] { return impl_->toDecode.empty() && impl_->decoding == 0; });
}

void TextureCache::remove(const std::string& name) {
    std::string path = FileSystem::get().resolve(name);
    // Only the cache's reference goes; a widget holding the texture in a RefPtr keeps it.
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
