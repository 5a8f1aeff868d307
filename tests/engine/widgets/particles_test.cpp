#include "engine/particles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/director.h"
#include "engine/motion_streak.h"
#include "engine/renderer.h"
#include "support/media_stage.h"

using namespace eng;
using testing_support::LogCapture;
using testing_support::MediaStage;

namespace {

std::vector<ParticleSystem::Particle> run(MediaStage& stage, const char* file, uint32_t seed, int steps) {
    ParticleSystem* p = ParticleSystem::create(file);
    p->seed(seed);
    p->setPosition(400, 240);
    stage.scene->addChild(p);
    stage.steps(steps);
    auto out = p->particles();
    p->removeFromParent();
    return out;
}

}  // namespace

// A burst is made at every slice: its definition is read once, and again only when the
// asset layer says that content may have changed.
TEST(ParticleConfig, CachedDefinitionIsReadAgainOnlyWhenTheAssetLayerChanges) {
    MediaStage stage;
    LogCapture log;
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("fruit-particles-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    FileSystem::get().setAssetRoot(dir.string());
    const fs::path file = dir / "juice.plist";
    auto write = [&](const std::string& max) {
        std::ofstream(file) << R"({ "format": "fruit-particles", "maxParticles": )" << max << " }";
    };
    auto cached = [] {
        ParticleConfig c;
        return ParticleConfig::loadCached("juice.plist", c) ? c.maxParticles : -1;
    };
    struct Restore {
        ~Restore() { ParticleConfig::setCacheEnabled(true); }
    } restore;

    write("40");
    EXPECT_EQ(cached(), 40);
    // The file changed on disk, the layer was not told: the cache answers (so it is used at all).
    write("41");
    EXPECT_EQ(cached(), 40);
    EXPECT_EQ(RefPtr<ParticleSystem>(ParticleSystem::create("juice.plist"))->config().maxParticles, 40);
    // Read anew when the cache is off, or when the file is another.
    ParticleConfig::setCacheEnabled(false);
    EXPECT_EQ(cached(), 41);
    ParticleConfig::setCacheEnabled(true);
    write("400");
    FileSystem::get().forgetResolved();
    EXPECT_EQ(cached(), 400);
    // A damaged or removed file is not served from the cache.
    std::ofstream(file) << "{ damaged";
    FileSystem::get().forgetResolved();
    EXPECT_EQ(cached(), -1);
    EXPECT_TRUE(log.contains("particle file juice.plist is damaged"));
    fs::remove(file);
    FileSystem::get().forgetResolved();
    EXPECT_EQ(cached(), -1);
    EXPECT_TRUE(log.contains("particle file not found: juice.plist"));
    fs::remove_all(dir);
}

TEST(ParticleConfig, ReadsEveryMemberAndDefaultsDamagedOnes) {
    MediaStage stage;
    LogCapture log;
    ParticleConfig c;
    ASSERT_TRUE(ParticleConfig::load("burst.plist", c));
    EXPECT_EQ(c.texture, "dot.png");
    EXPECT_EQ(c.blend, Blend::Additive);
    EXPECT_EQ(c.maxParticles, 40);
    EXPECT_EQ(c.duration, 0.f);
    EXPECT_FLOAT_EQ(c.life, 0.5f);
    EXPECT_FLOAT_EQ(c.lifeVar, 0.1f);
    EXPECT_FLOAT_EQ(c.speedVar, 50);
    EXPECT_FLOAT_EQ(c.angleVar, 180);
    EXPECT_EQ(c.gravity, Vec2(0, -400));
    EXPECT_EQ(c.posVar, Vec2(4, 4));
    EXPECT_FLOAT_EQ(c.endSizeVar, 1);
    EXPECT_FLOAT_EQ(c.startColor[1], 80);
    EXPECT_FLOAT_EQ(c.startColorVar[2], 20);
    EXPECT_FLOAT_EQ(c.endColor[3], 0);

    ParticleConfig d;
    ASSERT_TRUE(ParticleConfig::load("damaged_particles.plist", d));
    const ParticleConfig defaults;
    EXPECT_EQ(d.texture, "");                  // a number, not a file name
    EXPECT_EQ(d.maxParticles, 10000);          // capped
    EXPECT_EQ(d.duration, defaults.duration);  // a string
    EXPECT_EQ(d.emissionRate, defaults.emissionRate);
    EXPECT_FLOAT_EQ(d.life, 0.25f);
    EXPECT_FLOAT_EQ(d.startColor[0], 255);  // three numbers are not a colour
    EXPECT_EQ(d.gravity, Vec2(0, -10));

    EXPECT_FALSE(ParticleConfig::load("none.plist", d));
    EXPECT_TRUE(log.contains("particle file not found: none.plist"));
    EXPECT_FALSE(ParticleConfig::load("damaged.plist", d));
    EXPECT_TRUE(log.contains("particle file damaged.plist is damaged"));
    // Nesting a million deep neither overflows the stack nor changes what is read.
    const std::string deep(1000000, '[');
    EXPECT_FALSE(ParticleConfig::parse(deep, "deep.plist", d));
    EXPECT_TRUE(log.contains("particle file deep.plist is damaged"));
    ASSERT_TRUE(ParticleConfig::parse("{\"life\":2,\"x\":" + deep + std::string(deep.size(), ']') + "}", "sound", d));
    EXPECT_FLOAT_EQ(d.life, 2);
    // A system from a missing file is harmless: it shows nothing.
    ParticleSystem* empty = ParticleSystem::create("none.plist");
    stage.scene->addChild(empty);
    stage.steps(5);
    EXPECT_EQ(empty->particleCount(), 0u);
}

TEST(ParticleSystem, SameSeedSameParticlesAndABurstPlaysOut) {
    MediaStage stage;
    auto a = run(stage, "burst.plist", 7, 10);
    auto b = run(stage, "burst.plist", 7, 10);
    auto c = run(stage, "burst.plist", 8, 10);
    ASSERT_EQ(a.size(), 40u);  // the whole burst at the first step, none lost yet (life >= 0.4)
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].pos, b[i].pos) << i;
        EXPECT_EQ(a[i].size, b[i].size) << i;
    }
    bool differs = false;
    for (size_t i = 0; i < a.size() && i < c.size(); ++i) differs |= !(a[i].pos == c[i].pos);
    EXPECT_TRUE(differs);

    ParticleSystem* p = ParticleSystem::create("burst.plist");
    stage.scene->addChild(p);
    stage.step();
    EXPECT_EQ(p->particleCount(), 40u);
    EXPECT_FALSE(p->emitting());
    stage.steps(36);  // 0.6 s > the longest life
    EXPECT_EQ(p->particleCount(), 0u);
    EXPECT_FALSE(p->active());
    p->resetSystem();
    stage.step();
    EXPECT_EQ(p->particleCount(), 40u);
}

TEST(ParticleSystem, EndlessEmissionRateAndCap) {
    MediaStage stage;
    ParticleSystem* p = ParticleSystem::create("endless.plist");
    stage.scene->addChild(p);
    stage.steps(15);  // 0.25 s at 60 a second
    EXPECT_EQ(p->particleCount(), 15u);
    stage.steps(120);  // life 1 s: about 60 alive, but at most 30
    EXPECT_EQ(p->particleCount(), 30u);
    EXPECT_TRUE(p->emitting());
    p->stopSystem();
    stage.steps(61);
    EXPECT_EQ(p->particleCount(), 0u);
}

TEST(ParticleSystem, PausedNodeFreezesItsParticles) {
    MediaStage stage;
    ParticleSystem* p = ParticleSystem::create("burst.plist");
    stage.scene->addChild(p);
    stage.steps(3);
    auto before = p->particles();
    p->pauseActivity();
    stage.steps(60);
    ASSERT_EQ(p->particles().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(p->particles()[i].pos, before[i].pos);
    p->resumeActivity();
    stage.step();
    EXPECT_NE(p->particles()[0].pos, before[0].pos);
}

TEST(ParticleSystem, DrawsAdditiveQuadsAndCanRemoveItselfWhenDone) {
    MediaStage stage;
    ParticleSystem* p = ParticleSystem::create("burst.plist");
    p->setPosition(400, 240);
    p->setAutoRemoveOnFinish(true);
    stage.scene->addChild(p);
    stage.step();
    Renderer& r = stage.driver->renderer();
    EXPECT_EQ(r.quadsDrawn(), 40);
    EXPECT_EQ(r.drawCalls(), 1);
    stage.steps(40);
    EXPECT_TRUE(stage.scene->children().empty());
}

TEST(MotionStreak, FollowsItsPositionKeepsMinimumSegmentsAndFadesItsTail) {
    MediaStage stage;
    LogCapture log;
    MotionStreak* s = MotionStreak::create(0.5f, 10, 10, {255, 255, 255}, "dot.png");
    ASSERT_NE(s->texture(), nullptr);
    stage.scene->addChild(s);
    s->setPosition(100, 100);
    stage.step();
    EXPECT_EQ(s->pointCount(), 1u);
    s->setPosition(104, 100);  // under the minimum segment: not kept
    stage.step();
    EXPECT_EQ(s->pointCount(), 1u);
    for (int i = 1; i <= 5; ++i) {
        s->setPosition(100.f + 20.f * float(i), 100);
        stage.step();
    }
    EXPECT_EQ(s->pointCount(), 6u);
    EXPECT_EQ(s->points().back().pos, Vec2(200, 100));
    Renderer& r = stage.driver->renderer();
    EXPECT_EQ(r.drawCalls(), 1);
    // Standing still, the tail fades away point by point, oldest first.
    stage.steps(25);  // 0.42 s: the first points are older than 0.5 s
    EXPECT_LT(s->pointCount(), 6u);
    EXPECT_GE(s->pointCount(), 1u);
    stage.steps(40);
    EXPECT_EQ(s->pointCount(), 1u);  // only the head, sampled anew
    Director::get().render(r);
    EXPECT_EQ(r.drawCalls(), 0);  // one point is no ribbon

    MotionStreak* flat = MotionStreak::create(0.5f, 10, 10, {255, 0, 0}, "no_blade.png");
    stage.scene->addChild(flat);
    EXPECT_EQ(flat->texture(), nullptr);
    EXPECT_TRUE(log.contains("no_blade.png"));
}
