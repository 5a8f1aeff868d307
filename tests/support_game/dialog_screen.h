#pragma once
// A plain screen for opening code-made dialogs on: a grey layer (so dimming shows in the
// pixels) with a touch listener and a menu button of its own beneath the dialog, counting
// whatever gets past it.
#include <SDL.h>

#include "engine/director.h"
#include "engine/menu.h"
#include "engine/scene.h"
#include "support_game/game_stage.h"

namespace testing_support {

struct DialogScreen {
    explicit DialogScreen(GameStage& stage) {
        layer = eng::Layer::create();
        layer->addChild(eng::ColorLayer::create({200, 200, 200, 255}), -1);
        auto* listener = eng::TouchListener::create();
        listener->onBegan = [this](const eng::Touch&) {
            ++touchesBelow;
            return true;
        };
        layer->addTouchListener(listener);
        auto* item = eng::MenuImageItem::create("freeGift/close.png", "freeGift/close.png",
                                                [this](eng::MenuImageItem*) { ++pressesBelow; });
        // Where the dialogs have no button of their own.
        item->setPosition(100, 400);
        layer->addChild(eng::Menu::create({item}));
        stage.scene->addChild(layer);
    }
    bool holds(const eng::Node* n) const {
        for (eng::Node* c : layer->children()) {
            if (c == n) return true;
        }
        return false;
    }
    eng::Layer* layer = nullptr;  // owned by the stage's scene
    int touchesBelow = 0;
    int pressesBelow = 0;
};

// The drawn colour at a design point (the stage is 800 x 480 pixels, 1:1).
inline eng::Color4 pixelAt(GameStage& stage, eng::Vec2 at) {
    SDL_Surface* s = stage.driver->renderFrame();
    Uint32 v = static_cast<const Uint32*>(s->pixels)[(s->h - 1 - int(at.y)) * (s->pitch / 4) + int(at.x)];
    eng::Color4 c;
    SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

// The grey screen under black at opacity 100 of 255: 200 * 155 / 255.
inline void expectDimmedAt(GameStage& stage, eng::Vec2 at) {
    eng::Color4 c = pixelAt(stage, at);
    for (int channel : {int(c.r), int(c.g), int(c.b)}) EXPECT_NEAR(channel, 122, 3);
}

// A tap where a finger on the frame meets the design point `at`, as the window turns a touch
// into design units (exact fit): a point off the visible area has no pixel to touch.
inline void tapOnTheFrame(GameStage& stage, eng::Vec2 at) {
    const eng::Director& d = eng::Director::get();
    const eng::Size frame = d.frameSize(), design = d.designSize();
    const eng::Vec2 pixel{at.x * frame.width / design.width, (design.height - at.y) * frame.height / design.height};
    ASSERT_TRUE(pixel.x >= 0 && pixel.x < frame.width && pixel.y >= 0 && pixel.y < frame.height)
        << "design point (" << at.x << ", " << at.y << ") is off the frame";
    stage.tap(d.pixelsToDesign(pixel));
}

}  // namespace testing_support
