// A lost GPU context in the middle of a game (Android drops the GL context when the app goes
// to the background): the SDL renderer itself is destroyed, with every SDL texture, and a
// new one made; the engine makes every texture again, from files, from sheet regions and
// from surfaces, and the next frame is the same frame, pixel for pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/GameApplication.h"
#include "app/LoadScene.h"
#include "engine/director.h"
#include "engine/text_label.h"
#include "engine/texture.h"
#include "game/GameScene.h"
#include "support/frame_pixels.h"
#include "support_game/game_stage.h"

using testing_support::GameStage;
using testing_support::pixelsOf;

namespace {
size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); i += 4) n += std::memcmp(&a[i], &b[i], 4) != 0;
    return n;
}
}  // namespace

TEST(LostGpuContext, EveryTextureIsMadeAgainAndTheNextFrameIsTheSame) {
    GameStage stage;
    LoadScene::playAfterLoading(1, 2);
    ASSERT_TRUE(app::startGameApplication());
    stage.driver->advance(3.f);
    auto* game = stage.screenAs<GameScene>();
    ASSERT_NE(game, nullptr) << "no game after the loading screen";
    // A texture with no file behind it: a text label's rendered glyphs.
    eng::TextLabel* label = eng::TextLabel::create("120", "Consolas", 22);
    label->setPosition({400, 300});
    eng::Director::get().runningScene()->addChild(label);
    stage.step();

    const std::vector<uint8_t> before = pixelsOf(stage.driver->renderFrame());
    ASSERT_FALSE(before.empty());
    size_t lit = 0;
    for (size_t i = 0; i < before.size(); i += 4) lit += before[i] | before[i + 1] | before[i + 2];
    ASSERT_GT(lit, before.size() / 8) << "the frame shows too little to compare";

    // Background, the context lost there, foreground: the scene goes on where it stopped.
    app::nativeStart()->didEnterBackground();
    const size_t live = eng::Texture::liveCount();
    const int made = stage.driver->recreateRenderer();
    app::nativeStart()->willEnterForeground();
    EXPECT_GE(made, 3);
    EXPECT_EQ(eng::Texture::liveCount(), live) << "the same texture objects, made again";
    const std::vector<uint8_t> after = pixelsOf(stage.driver->renderFrame());
    EXPECT_EQ(differing(before, after), 0u) << "pixels differ after the renderer was made again";

    // The game keeps running on the new renderer, with new pictures loading as before.
    stage.driver->advance(1.f);
    EXPECT_EQ(stage.screenAs<GameScene>(), game);
    EXPECT_GT(stage.driver->renderer().quadsDrawn(), 0);
}
