/*
 * Reads particle effects from JSON and runs them. A ParticleConfig holds the settings; a
 * ParticleSystem copies one, emits and ages its particles in update() and paints them in draw().
 * Creating a system by file name goes through a cache keyed by resolved path, which is emptied
 * when the asset layer's generation changes. Each system takes its seed from a shared counter, so
 * systems created in the same order from the same seed base draw the same random numbers.
 */
#include "engine/particles.h"

#include <rapidjson/document.h>

#include <cmath>
#include <unordered_map>

#include "engine/files.h"
#include "engine/json_read.h"
#include "engine/log.h"

namespace eng {
namespace {

constexpr int kMaxParticlesCap = 10000;  // a damaged file must not ask for millions
uint32_t gNextSeed = 1;

void readColor(const rapidjson::Value& doc, const char* name, float out[4]) {
    float c[4];
    // Reading into c first leaves the defaults in out alone when the member cannot be read.
    if (!json::numbers(doc, name, c, 4)) return;
    for (int i = 0; i < 4; ++i) out[i] = std::clamp(c[i], 0.f, 255.f);
}

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Definitions read so far, by resolved path; valid for one generation of the asset layer.
struct ConfigCache {
    uint64_t generation = 0;
    std::unordered_map<std::string, ParticleConfig> configs;
};
// Allocated on first use and never freed, so it outlasts the destruction of other statics at exit.
ConfigCache& configCache() {
    static auto* cache = new ConfigCache();
    return *cache;
}
bool gCacheEnabled = true;

}  // namespace

bool ParticleConfig::load(const std::string& file, ParticleConfig& out) {
    if (!FileSystem::get().exists(file)) {
        log::debugf("particles", "particle file not found: %s", file.c_str());
        return false;
    }
    return parse(FileSystem::get().readText(file), file, out);
}

bool ParticleConfig::parse(const std::string& text, const std::string& file, ParticleConfig& out) {
    rapidjson::Document doc;
    json::parse(doc, text);
    if (doc.HasParseError() || !doc.IsObject()) {
        log::debugf("particles", "particle file %s is damaged", file.c_str());
        return false;
    }
    // Values are gathered here and copied to out at the end, so a damaged file leaves out as it
    // was. The defaults of ParticleConfig serve as fallbacks.
    ParticleConfig c;
    c.texture = json::string(doc, "texture");
    std::string blend = json::string(doc, "blend", "normal");
    c.blend = blend == "additive" ? Blend::Additive : Blend::Normal;
    // The lower bound matters as well: update() converts the count to size_t, where a negative one
    // would become huge.
    c.maxParticles = std::clamp(json::integer(doc, "maxParticles", c.maxParticles), 0, kMaxParticlesCap);
    c.duration = json::number(doc, "duration", c.duration);
    c.emissionRate = json::number(doc, "emissionRate", c.emissionRate);
    c.life = std::max(0.f, json::number(doc, "life", c.life));
    c.lifeVar = json::number(doc, "lifeVar", c.lifeVar);
    c.speed = json::number(doc, "speed", c.speed);
    c.speedVar = json::number(doc, "speedVar", c.speedVar);
    c.angle = json::number(doc, "angle", c.angle);
    c.angleVar = json::number(doc, "angleVar", c.angleVar);
    c.gravity = json::vec2(doc, "gravity", c.gravity);
    c.posVar = json::vec2(doc, "posVar", c.posVar);
    c.startSize = json::number(doc, "startSize", c.startSize);
    c.startSizeVar = json::number(doc, "startSizeVar", c.startSizeVar);
    c.endSize = json::number(doc, "endSize", c.endSize);
    c.endSizeVar = json::number(doc, "endSizeVar", c.endSizeVar);
    readColor(doc, "startColor", c.startColor);
    readColor(doc, "startColorVar", c.startColorVar);
    readColor(doc, "endColor", c.endColor);
    readColor(doc, "endColorVar", c.endColorVar);
    // Non-finite numbers (1e999 parses as infinity) would poison every particle.
    for (float* f :
         {&c.duration, &c.emissionRate, &c.life, &c.lifeVar, &c.speed, &c.speedVar, &c.angle, &c.angleVar, &c.gravity.x,
          &c.gravity.y, &c.posVar.x, &c.posVar.y, &c.startSize, &c.startSizeVar, &c.endSize, &c.endSizeVar}) {
        *f = finiteOr(*f, 0.f);
    }
    out = c;
    return true;
}

bool ParticleConfig::loadCached(const std::string& file, ParticleConfig& out) {
    FileSystem& files = FileSystem::get();
    // An empty path stands for both a disabled cache and a missing file; either way load() does
    // the work.
    const std::string path = gCacheEnabled && files.exists(file) ? files.resolve(file) : std::string();
    if (path.empty()) return load(file, out);  // load() logs a miss
    ConfigCache& cache = configCache();
    if (cache.generation != files.generation()) {
        cache.configs.clear();
        cache.generation = files.generation();
    }
    if (auto it = cache.configs.find(path); it != cache.configs.end()) {
        out = it->second;
        return true;
    }
    ParticleConfig c;
    // A failure is not stored, so the next request tries the file again.
    if (!load(file, c)) return false;
    cache.configs[path] = c;
    out = std::move(c);
    return true;
}

// Switching the cache off does not empty it; entries are used again after switching it on, if the
// generation is still the same.
void ParticleConfig::setCacheEnabled(bool on) { gCacheEnabled = on; }

// The next system created gets this seed and later ones count up from it. Existing systems keep
// their generators.
void ParticleSystem::setSeedBase(uint32_t base) { gNextSeed = base; }

ParticleSystem::ParticleSystem(const ParticleConfig& config) : config_(config), rng_(gNextSeed++) {
    if (!config_.texture.empty()) texture_ = TextureCache::get().load(config_.texture);
    emitting_ = config_.maxParticles > 0;
    scheduleFrameUpdate();
}

ParticleSystem* ParticleSystem::create(const std::string& file) {
    ParticleConfig c;
    if (!ParticleConfig::loadCached(file, c)) c.maxParticles = 0;  // an empty system, harmless to show
    return new ParticleSystem(c);
}

ParticleSystem* ParticleSystem::create(const ParticleConfig& config) { return new ParticleSystem(config); }

// Only emission ends; the living particles go on until their life is over.
void ParticleSystem::stopSystem() { emitting_ = false; }

// Starts again from an empty system. The generator is not reseeded, so the second run differs from
// the first.
void ParticleSystem::resetSystem() {
    particles_.clear();
    elapsed_ = 0.f;
    emitDebt_ = 0.f;
    burstDone_ = false;
    emitting_ = config_.maxParticles > 0;
}

// Maps a 32-bit random number to the range -1 to 1: 0 gives -1 and 2147483648 gives 0.
float ParticleSystem::spread() {
    // Our own mapping rather than a std distribution, whose output differs between libraries.
    return float(double(rng_()) / 4294967296.0 * 2.0 - 1.0);
}

// Each spread() call takes the next random number, so adding, removing or reordering calls changes
// how an effect looks for a given seed.
void ParticleSystem::emitOne() {
    const ParticleConfig& c = config_;
    Particle p;
    // The floor keeps the divisions by p.life below from dividing by zero.
    p.life = std::max(0.001f, c.life + c.lifeVar * spread());
    // Braces are evaluated from left to right, so x takes its random number before y with any
    // compiler.
    p.pos = {c.posVar.x * spread(), c.posVar.y * spread()};
    float angle = (c.angle + c.angleVar * spread()) * 3.14159265f / 180.f;
    float speed = c.speed + c.speedVar * spread();
    p.vel = {std::cos(angle) * speed, std::sin(angle) * speed};
    float start = std::max(0.f, c.startSize + c.startSizeVar * spread());
    float end = std::max(0.f, c.endSize + c.endSizeVar * spread());
    p.size = start;
    // Change per second: from 20 to 4 over a life of 2 seconds is -8.
    p.sizeDelta = (end - start) / p.life;
    for (int i = 0; i < 4; ++i) {
        float s = std::clamp(c.startColor[i] + c.startColorVar[i] * spread(), 0.f, 255.f);
        float e = std::clamp(c.endColor[i] + c.endColorVar[i] * spread(), 0.f, 255.f);
        p.color[i] = s;
        p.colorDelta[i] = (e - s) / p.life;
    }
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    // Written as a negation so that a NaN step is turned away too.
    if (!(dt > 0.f)) return;
    const ParticleConfig& c = config_;
    const size_t cap = size_t(c.maxParticles);
    // Age the living first, so that a full system refills the slots freed in this step.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) {
            // The last particle fills the gap, and i stays put so that this one is aged next.
            // Removal is cheap but does not keep the order.
            particles_[i] = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.vel += c.gravity * dt;
        p.pos += p.vel * dt;
        p.size = std::max(0.f, p.size + p.sizeDelta * dt);
        for (int k = 0; k < 4; ++k) p.color[k] = std::clamp(p.color[k] + p.colorDelta[k] * dt, 0.f, 255.f);
        ++i;
    }
    if (emitting_) {
        elapsed_ += dt;
        // A duration of 0 fills the system once and stops, a positive one emits for that long, and
        // a negative one emits until stopSystem().
        if (c.duration == 0.f) {
            if (!burstDone_) {
                while (particles_.size() < cap) emitOne();
                burstDone_ = true;
            }
            emitting_ = false;
        } else {
            // A negative rate is derived from the cap: 100 particles living 2 seconds give 50 per
            // second, about enough to keep the system full.
            float rate = c.emissionRate >= 0.f ? c.emissionRate : (c.life > 0.f ? float(cap) / c.life : float(cap));
            // Fractions carry over between steps. At 50 per second and steps of 0.016 the debt
            // grows by 0.8: the first step emits nothing, the second reaches 1.6, emits one and
            // keeps 0.6.
            emitDebt_ += rate * dt;
            while (emitDebt_ >= 1.f && particles_.size() < cap) {
                emitOne();
                emitDebt_ -= 1.f;
            }
            if (particles_.size() >= cap) emitDebt_ = 0.f;  // a full system does not save up a burst
            if (c.duration > 0.f && elapsed_ >= c.duration) emitting_ = false;
        }
    }
    // Last statement: removing ourselves may destroy this object.
    if (autoRemove_ && !active() && parent()) removeFromParent();
}

// Particle positions are in the node's own space, so particles already emitted move along when the
// node does.
void ParticleSystem::draw(Renderer& r, const Affine& world, Color4 color) const {
    SDL_Texture* tex = texture_ ? texture_->sdl() : nullptr;
    const Rect uv = texture_ ? texture_->uv() : Rect(0, 0, 1, 1);
    for (const Particle& p : particles_) {
        // The particle's colour is scaled by the node's: 200 with 128 gives 200 * 128 / 255, cut
        // to 100.
        Color4 c{uint8_t(p.color[0] * color.r / 255.f), uint8_t(p.color[1] * color.g / 255.f),
                 uint8_t(p.color[2] * color.b / 255.f), uint8_t(p.color[3] * color.a / 255.f)};
        float h = p.size * 0.5f;
        r.drawRect(tex, world, Rect(p.pos.x - h, p.pos.y - h, p.size, p.size), uv, c, config_.blend);
    }
}

}  // namespace eng
