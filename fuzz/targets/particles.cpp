// Particle definitions ("green.plist" and the others): read, then run as a system in the
// scene for two steps, so that emission, ageing and drawing meet whatever was read.
#include "engine/particles.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Stage& stage = fuzz::stage();
    eng::ParticleConfig config;
    if (!eng::ParticleConfig::parse(fuzz::text(data, size), "fuzz.plist", config)) return 0;
    eng::RefPtr<eng::ParticleSystem> system(eng::ParticleSystem::create(config));
    system->seed(1);
    stage.scene->addChild(system.get());
    stage.step();
    stage.step();
    system->removeFromParent();
    return 0;
}
