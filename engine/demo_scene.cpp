/*
 * Builds a scene of four boxes that glide, spin and fade without end, plus a layer that drops a
 * short-lived square wherever the finger moves. The actions are attached before the scene is
 * returned; after that they and the touch callbacks drive it.
 */
#include "engine/demo_scene.h"

#include "engine/action.h"
#include "engine/input.h"
#include "engine/scene.h"

namespace eng {

Scene* makeDemoScene() {
    Scene* scene = Scene::create();
    scene->addChild(ColorLayer::create({28, 34, 58, 255}));

    struct Box {
        Color4 color;
        Vec2 from, to;
        float seconds;
    };
    const Box boxes[] = {
        {{235, 87, 87, 255}, {120, 120}, {680, 120}, 2.0f},
        {{242, 201, 76, 255}, {680, 360}, {120, 360}, 2.5f},
        {{111, 207, 151, 255}, {400, 80}, {400, 400}, 1.5f},
        {{86, 204, 242, 255}, {200, 240}, {600, 240}, 3.0f},
    };
    int i = 0;
    for (const Box& b : boxes) {
        ColorLayer* box = ColorLayer::create(b.color, {70, 70});
        box->setAnchor({0.5f, 0.5f});
        box->setPosition(b.from);
        box->setName("DemoBox_" + std::to_string(++i));
        scene->addChild(box);
        // Each leg takes b.seconds: the first box goes from x 120 to 680 in 2 s and is back after
        // 4 s. The spin below makes one turn per leg, and the fade reaches 90 at the far end.
        box->run(act::repeatForever(act::sequence({
            act::ease(act::moveTo(b.seconds, b.to), ease::backInOut),
            act::ease(act::moveTo(b.seconds, b.from), ease::bounceOut),
        })));
        box->run(act::repeatForever(act::rotateBy(b.seconds, 360.f)));
        box->run(act::repeatForever(act::sequence({act::fadeTo(b.seconds, 90), act::fadeTo(b.seconds, 255)})));
    }

    // The trail: a fading square at every move of the finger.
    Layer* trail = Layer::create();
    trail->setName("DemoTrail");
    scene->addChild(trail, 10);
    auto* listener = TouchListener::create();
    listener->onBegan = [](const Touch&) { return true; };
    listener->onMoved = [trail](const Touch& t) {
        ColorLayer* dot = ColorLayer::create({255, 255, 255, 220}, {14, 14});
        dot->setAnchor({0.5f, 0.5f});
        dot->setPosition(t.location);
        trail->addChild(dot);
        // In 0.4 s the square fades and shrinks from 14 to 2.8 units, then removes itself, so a
        // long drag doesn't pile up layers.
        dot->run(act::sequence({act::spawn({act::fadeOut(0.4f), act::scaleTo(0.4f, 0.2f)}),
                                act::call([dot] { dot->removeFromParent(); })}));
    };
    trail->addTouchListener(listener);
    return scene;
}

}  // namespace eng
