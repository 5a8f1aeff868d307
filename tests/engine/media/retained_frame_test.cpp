// Drawing only what changed over a retained frame: every frame of a scripted sequence
// (nodes moving, turning, appearing, going, changing colour, opacity, frame, blend, draw
// order; the renderer lost and made again) is drawn with damage tracking each way and
// compared pixel for pixel with the same frame drawn whole.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/director.h"
#include "engine/driver.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/sprite_frames.h"
#include "support/media_stage.h"

using namespace eng;
using testing_support::MediaStage;

namespace {

std::vector<uint8_t> pixelsOf(const SDL_Surface* s) {
    std::vector<uint8_t> out;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
        out.insert(out.end(), row, row + size_t(s->w) * 4);
    }
    return out;
}

long long area(const std::vector<SDL_Rect>& rects) {
    long long a = 0;
    for (const SDL_Rect& r : rects) a += (long long)r.w * r.h;
    return a;
}

// The scene of the sequence: an opaque background below a cleared strip, sprites of one sheet over it and a
// translucent colour layer over them, as a paused game is built.
struct Look {
    Sprite* background;
    Sprite* mover;
    Sprite* turner;
    Sprite* tinted;
    Sprite* fader;
    Sprite* flipper;
    Sprite* glow;
    Sprite* below;
    ColorLayer* dim;
    Sprite* above;
    Sprite* appearing = nullptr;
};

Look build(Scene* scene) {
    SpriteFrameCache::get().addFramesFromFile("sheet.plist");
    Look l{};
    auto at = [&](const char* frame, float x, float y) {
        Sprite* s = Sprite::createWithFrameName(frame);
        s->setPosition(x, y);
        scene->addChild(s);
        return s;
    };
    l.background = Sprite::createWithImage("opaque.png");
    l.background->setAnchor({0, 0});
    l.background->setScale(800.f / 16.f, 400.f / 16.f);  // the top 80 units only cleared
    scene->addChild(l.background);
    l.mover = at("red.png", 100, 100);
    l.turner = at("green.png", 700, 380);
    l.tinted = at("blue.png", 400, 240);
    l.fader = at("white.png", 60, 420);
    l.flipper = at("red.png", 740, 60);
    l.glow = at("green.png", 300, 300);
    l.glow->setBlend(Blend::Additive);
    // A picture of its own with translucent texels: its batch is blended whichever way the
    // sprites around it are batched.
    l.below = Sprite::createWithImage("gradient.png");
    l.below->setPosition(500, 100);
    l.below->setScale(3);
    scene->addChild(l.below);
    l.dim = ColorLayer::create({0, 0, 0, 96});
    scene->addChild(l.dim);
    l.above = at("white.png", 510, 110);
    l.above->setScale(2);
    return l;
}

}  // namespace

TEST(RetainedFrame, EveryWayGivesTheWholeFramesPixelsFrameAfterFrame) {
    for (Retain way : {Retain::Output, Retain::Texture}) {
        SCOPED_TRACE(way == Retain::Output ? "retained in the output" : "retained in a texture");
        MediaStage stage;
        Look l = build(stage.scene);
        Renderer& r = stage.driver->renderer();
        r.setRetain(way);
        // The same frames drawn whole, by a renderer of their own on the same SDL renderer.
        Renderer whole(r.sdl());

        using Change = std::function<void(int)>;
        const std::vector<std::pair<const char*, Change>> changes = {
            {"moves by fractions of a pixel", [&](int i) { l.mover->setPosition(100 + 0.37f * float(i), 100); }},
            {"turns", [&](int i) { l.turner->setRotation(float(i) * 7.f); }},
            {"changes colour",
             [&](int i) {
                 l.tinted->setTint({uint8_t(255 - i * 9), 255, uint8_t(i * 9)});
             }},
            {"fades", [&](int i) { l.fader->setOpacity(uint8_t(255 - i * 12)); }},
            {"changes frame", [&](int i) { l.flipper->setFrame(i % 2 ? "blue.png" : "red.png"); }},
            {"flips", [&](int i) { l.flipper->setFlipX(i % 3 == 0); }},
            {"changes blend", [&](int i) { l.glow->setBlend(i % 2 ? Blend::Normal : Blend::Additive); }},
            {"under a translucent layer, changes draw order", [&](int i) { l.below->setZOrder(i % 2 ? 0 : 1); }},
            {"appears and goes",
             [&](int i) {
                 if (i % 2) {
                     l.appearing = Sprite::createWithFrameName("white.png");
                     l.appearing->setPosition(float(200 + i * 10), 60);
                     stage.scene->addChild(l.appearing);
                 } else if (l.appearing) {
                     l.appearing->removeFromParent();
                     l.appearing = nullptr;
                 }
             }},
            {"hides", [&](int i) { l.above->setVisible(i % 2 == 0); }},
            {"goes past the edge", [&](int i) { l.mover->setPosition(float(-8 + i), float(470 + i)); }},
        };
        int partial = 0, frames = 0;
        for (size_t c = 0; c < changes.size(); ++c) {
            for (int i = 0; i < 6; ++i) {
                changes[c].second(i);
                if (c == 4 && i == 3) stage.driver->recreateRenderer();  // a lost context
                stage.step();
                SDL_Surface* out = stage.driver->renderFrame();
                const std::vector<uint8_t> retained = pixelsOf(out);
                partial += r.drewWhole() ? 0 : 1;
                ++frames;
                if (!r.drewWhole()) {
                    EXPECT_LT(area(r.damage()), 800 * 480 / 4) << changes[c].first;
                }
                whole.setSdl(r.sdl());
                Director::get().render(whole);
                SDL_RenderFlush(r.sdl());
                const std::vector<uint8_t> full = pixelsOf(out);
                ASSERT_EQ(retained.size(), full.size());
                EXPECT_EQ(std::memcmp(retained.data(), full.data(), full.size()), 0)
                    << changes[c].first << ", frame " << i;
            }
        }
        EXPECT_GT(partial, frames * 3 / 4) << "most frames are drawn as their damage";
    }
}

// A frame that cannot be compared with the last one is drawn whole; a small change is drawn
// alone; an unchanged one draws nothing.
TEST(RetainedFrame, WhatCannotBeComparedIsDrawnWhole) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 128, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(sdl, nullptr);
    for (Retain way : {Retain::Output, Retain::Texture}) {
        Renderer r(sdl);
        r.setRetain(way);
        struct Frame {
            Size output{128, 64};
            Color4 clear{0, 0, 0, 255};
            Vec2 at{10, 10};
        };
        auto draw = [&](const Frame& f) {
            r.beginFrame({128, 64}, f.output, f.clear);
            Vec2 corners[4] = {f.at, {f.at.x + 8, f.at.y}, {f.at.x + 8, f.at.y + 8}, {f.at.x, f.at.y + 8}};
            r.drawQuad(nullptr, corners, Rect(0, 0, 1, 1), {255, 255, 255, 255});
            r.endFrame();
            return r.drewWhole();
        };
        struct Case {
            const char* what;
            std::function<void(Frame&)> change;
            bool whole;
        } cases[] = {
            {"a quad moved", [](Frame& f) { f.at.x += 3; }, false},
            {"nothing changed", [](Frame&) {}, false},
            {"another output size",
             [](Frame& f) {
                 f.output = {64, 64};
             },
             true},
            {"another clear colour", [](Frame& f) { f.clear.g = 9; }, true},
            {"a texture made or destroyed", [](Frame&) { Renderer::noteTextureChange(); }, true},
            {"the picture lost", [&](Frame&) { r.invalidate(); }, true},
            {"the renderer's textures lost", [&](Frame&) { r.texturesLost(); }, true},
        };
        for (const Case& c : cases) {
            // Twice: a retained texture is drawn whole at the first frame after one that
            // went straight to the output.
            draw(Frame{});
            draw(Frame{});
            Frame f;
            c.change(f);
            EXPECT_EQ(draw(f), c.whole) << c.what;
            if (std::string(c.what) == "nothing changed") {
                EXPECT_TRUE(r.damage().empty());
            }
        }
        r.setRetain(Retain::Off);
        draw(Frame{});
        EXPECT_TRUE(draw(Frame{})) << "off: every frame whole";
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(target);
}
