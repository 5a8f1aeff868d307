#pragma once
// Particle systems from definition files (docs/formats.md).
//
// A system emits `emissionRate` particles a second for `duration` seconds (-1: for ever;
// 0: one burst of maxParticles on its first step), at most maxParticles alive at once.
// Each particle lives `life` seconds, leaves at `speed` in direction `angle` (degrees
// counter-clockwise from +x), falls with `gravity` and goes from its start to its end size
// and colour. Every "...Var" value spreads its base uniformly by +/- that much.
//
// Particles live in the system's own space, so they move with it. The system steps in its
// frame update: a paused node's particles freeze. Randomness comes from a generator of its
// own (std::mt19937); a new system takes the next seed of a process-wide sequence, so a run
// is reproducible, and seed() fixes one system exactly.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/texture.h"

namespace eng {

struct ParticleConfig {
    std::string texture;
    Blend blend = Blend::Normal;
    int maxParticles = 50;
    float duration = -1.f;
    float emissionRate = -1.f;  // < 0: maxParticles / life
    float life = 1.f, lifeVar = 0.f;
    float speed = 100.f, speedVar = 0.f;
    float angle = 90.f, angleVar = 0.f;
    Vec2 gravity;
    Vec2 posVar;
    float startSize = 16.f, startSizeVar = 0.f;
    float endSize = 16.f, endSizeVar = 0.f;
    float startColor[4] = {255, 255, 255, 255}, startColorVar[4] = {0, 0, 0, 0};
    float endColor[4] = {255, 255, 255, 0}, endColorVar[4] = {0, 0, 0, 0};

    // Reads a definition file; members that are missing or damaged keep the defaults above.
    // False (and a log line) when the file is missing or not a definition at all.
    static bool load(const std::string& file, ParticleConfig& out);
    // The same over the text of a definition; `file` only names it in log lines.
    static bool parse(const std::string& text, const std::string& file, ParticleConfig& out);
    // load() behind a cache by resolved path, for systems made again and again from one file
    // (a juice burst at every slice): the file is read and parsed once, and at every later
    // call the definition kept is given. Content is fixed while the game runs; a change of
    // the asset layer (FileSystem::generation) reads the files again.
    // A file that does not load is not cached (and logged at every call, as by load()).
    static bool loadCached(const std::string& file, ParticleConfig& out);
    // Off: every call reads the file (comparisons). On by default.
    static void setCacheEnabled(bool on);
};

class ParticleSystem : public Node {
public:
    // A missing or damaged file gives a system that emits nothing (logged), never null. The
    // definition comes through ParticleConfig::loadCached.
    static ParticleSystem* create(const std::string& file);
    static ParticleSystem* create(const ParticleConfig& config);

    // Restarts the generator of this system.
    void seed(uint32_t s) { rng_.seed(s); }
    // The first seed of the process-wide sequence for systems made from now on.
    static void setSeedBase(uint32_t base);

    // Stops emitting (the living particles play out) / starts over.
    void stopSystem();
    void resetSystem();
    // Emitting, or still showing particles.
    bool active() const { return emitting_ || !particles_.empty(); }
    bool emitting() const { return emitting_; }
    size_t particleCount() const { return particles_.size(); }
    // Off by default: a finished system stays in the tree until its owner removes it.
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    const ParticleConfig& config() const { return config_; }
    Texture* texture() const { return texture_.get(); }

    void update(float dt) override;
    void draw(Renderer& r, const Affine& world, Color4 color) const override;

    struct Particle {
        Vec2 pos, vel;
        float life = 0.f, age = 0.f;
        float size = 0.f, sizeDelta = 0.f;
        float color[4] = {}, colorDelta[4] = {};
    };
    const std::vector<Particle>& particles() const { return particles_; }

protected:
    explicit ParticleSystem(const ParticleConfig& config);

private:
    float spread();  // uniform in [-1, 1)
    void emitOne();

    ParticleConfig config_;
    RefPtr<Texture> texture_;
    std::mt19937 rng_;
    std::vector<Particle> particles_;
    float elapsed_ = 0.f;
    float emitDebt_ = 0.f;
    bool emitting_ = true;
    bool burstDone_ = false;
    bool autoRemove_ = false;
};

}  // namespace eng
