// The loading screen: one second on screen, then the menu music (when sound is on) and the
// main menu; the three sheets registered whenever their images arrive.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/LoadScene.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/ref.h"
#include "engine/sprite_frames.h"
#include "engine/texture.h"
#include "game/GameScene.h"
#include "game/LevelMoments.h"
#include "menus/BigLevelScene.h"
#include "menus/LevelScene.h"
#include "menus/MainScene.h"
#include "state/GameManager.h"
#include "support_game/fake_host.h"
#include "support_game/game_stage.h"
#include "ui/AboutLayer.h"
#include "ui/FreeGift.h"
#include "ui/UIUtils.h"

using testing_support::FakeHost;
using testing_support::GameStage;
using Kind = eng::Audio::Kind;

namespace {

// One frame of each sheet.
constexpr const char* kEffectFrame = "bg_knife_1.png";
constexpr const char* kComboFrame = "KeepCut_Count_5.png";
constexpr const char* kFruitFrame = "Fruit_Qpg.png";

bool hasFrame(const char* name) { return eng::SpriteFrameCache::get().has(name); }

// Lets the loader finish and hands its completions over, as the next frames would.
void finishLoads(GameStage& stage) {
    while (eng::TextureCache::get().pending() > 0) {
        eng::TextureCache::get().waitForDecodes();
        stage.step();
    }
}

}  // namespace

TEST(LoadScene, SwitchesToTheMenuAfterOneSecondStartingTheMusicThen) {
    GameStage stage;
    FakeHost host;
    host.declareAll();
    eng::Director::get().replaceScene(LoadScene::createScene());
    stage.step();
    ASSERT_NE(stage.screenAs<LoadScene>(), nullptr);

    stage.driver->advance(0.95f, 1.f / 60.f);
    EXPECT_NE(stage.screenAs<LoadScene>(), nullptr);
    EXPECT_TRUE(GameStage::played(Kind::Music).empty());
    EXPECT_EQ(host.count("showAd"), 0);  // not a full-screen layer of the game: no advert

    stage.driver->advance(0.1f, 1.f / 60.f);
    EXPECT_NE(stage.screenAs<MainScene>(), nullptr);
    EXPECT_EQ(host.count("showAd"), 2);  // the menu's own two
    EXPECT_EQ(GameStage::played(Kind::Music), std::vector<std::string>{"mainmenu.mp3"});
    EXPECT_EQ(eng::Audio::get().currentMusic(), "mainmenu.mp3");
    ASSERT_FALSE(eng::Audio::get().records().empty());
    EXPECT_TRUE(eng::Audio::get().records().front().loop);

    finishLoads(stage);
    EXPECT_TRUE(hasFrame(kEffectFrame));
    EXPECT_TRUE(hasFrame(kComboFrame));
    EXPECT_TRUE(hasFrame(kFruitFrame));
}

TEST(LoadScene, WithSoundOffTheMenuFollowsInSilence) {
    GameStage stage([](eng::Store& store) { store.setBool("isHaveMusic", false); });
    eng::Director::get().replaceScene(LoadScene::createScene());
    stage.driver->advance(1.1f, 1.f / 60.f);
    EXPECT_NE(stage.screenAs<MainScene>(), nullptr);
    EXPECT_TRUE(GameStage::played(Kind::Music).empty());
    EXPECT_TRUE(eng::Audio::get().currentMusic().empty());
}

TEST(LoadScene, SheetsArrivingAfterTheScreenIsGoneAreStillRegistered) {
    GameStage stage;
    // Built and destroyed before any image has come back.
    LoadScene* layer = LoadScene::create();
    ASSERT_NE(layer, nullptr);
    layer->retain();
    layer->release();
    EXPECT_GT(eng::TextureCache::get().pending(), 0u);

    finishLoads(stage);
    EXPECT_TRUE(hasFrame(kEffectFrame));
    EXPECT_TRUE(hasFrame(kComboFrame));
    EXPECT_TRUE(hasFrame(kFruitFrame));
}

TEST(LoadScene, AMissingOrDamagedSheetImageLeavesTheOthersAndTheSwitch) {
    namespace fs = std::filesystem;
    // A mirror of the asset root where "keepcutTips.png" is missing, or cut short as a
    // damaged download would be (that once kept the loading screen up for ever).
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "missing");
        fs::path mirror = fs::temp_directory_path() / ("fruit-test-assets-" + std::to_string(::getpid()));
        fs::remove_all(mirror);
        fs::create_directories(mirror);
        for (auto& entry : fs::recursive_directory_iterator(FRUIT_ASSET_ROOT)) {
            fs::path rel = fs::relative(entry.path(), FRUIT_ASSET_ROOT);
            if (entry.is_directory()) {
                fs::create_directories(mirror / rel);
            } else if (entry.path().filename() != "keepcutTips.png") {
                fs::create_symlink(entry.path(), mirror / rel);
            } else if (damaged) {
                fs::copy_file(entry.path(), mirror / rel);
                fs::resize_file(mirror / rel, 41);
            }
        }
        GameStage stage;
        eng::FileSystem::get().setAssetRoot(mirror.string());
        testing_support::LogCapture log;

        eng::Director::get().replaceScene(LoadScene::createScene());
        stage.step();
        finishLoads(stage);
        stage.driver->advance(1.0f, 1.f / 60.f);

        EXPECT_NE(stage.screenAs<MainScene>(), nullptr);
        EXPECT_TRUE(hasFrame(kEffectFrame));
        EXPECT_FALSE(hasFrame(kComboFrame));
        EXPECT_TRUE(hasFrame(kFruitFrame));
        EXPECT_TRUE(log.contains("keepcutTips.png"));
        fs::remove_all(mirror);
    }
}

// Every screen preloads, as it is shown, the pictures of the screens and dialogs one tap away
// (the loading screen the menu's), so that no screen switch and no dialog after the loading
// screen decodes one on the loop thread (a picture added to a screen but not to its images()
// list fails here), while what no screen near the running one needs leaves memory.
TEST(LoadScene, ScreensAndDialogsAfterItDecodeNoPictureOnTheLoopThread) {
    GameStage stage;
    FakeHost host;
    host.declareAll();
    host.set("isTesselGameCenter", 1);  // the about button of the game centre too
    eng::TextureCache& cache = eng::TextureCache::get();
    eng::Director::get().replaceScene(LoadScene::createScene());
    stage.step();
    finishLoads(stage);
    const size_t decoded = cache.decodedOnDemand();
    constexpr const char* kMenuBackground = "res/img/home/menu_bg.jpg";
    constexpr const char* kChaptersBackground = "res/img/chapters/chapter_bg.jpg";
    constexpr const char* kGridBackground = "res/img/Background/LevelBg_1.jpg";
    EXPECT_NE(cache.find(kMenuBackground), nullptr) << "preloaded";
    EXPECT_EQ(cache.find(kChaptersBackground), nullptr) << "two screens away";

    stage.driver->advance(4.0f, 1.f / 60.f);
    MainScene* menu = stage.screenAs<MainScene>();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(cache.find(kChaptersBackground), nullptr) << "preloaded by the menu";
    EXPECT_EQ(cache.find("res/img/loading/loading_bg.jpg"), nullptr) << "its screen is gone";
    stage.tapNode(menu->startBtn);  // a new player: the award dialog
    stage.driver->advance(1.0f, 1.f / 60.f);
    stage.tapNode(UIUtils::seekNodeByName(menu->loginLayer, "IsOk_btn"));
    stage.driver->advance(1.0f, 1.f / 60.f);
    BigLevelScene* chapters = stage.screenAs<BigLevelScene>();
    ASSERT_NE(chapters, nullptr);
    stage.driver->advance(1.5f, 1.f / 60.f);
    stage.tapNode(UIUtils::seekNodeByName(chapters, "BackBtn"));
    stage.driver->advance(0.5f, 1.f / 60.f);
    menu = stage.screenAs<MainScene>();
    ASSERT_NE(menu, nullptr);
    // The dialogs, added as their screens add them: the gift offer, the exit offer, the gift
    // granted, the about dialog.
    for (int kind : {0, 1, 2}) {
        FreeGift* gift = FreeGift::create();
        gift->createUi(kind);
        menu->addChild(gift, 9);
    }
    menu->addChild(AboutLayer::create(), 10);
    stage.steps(2);
    EXPECT_EQ(cache.decodedOnDemand(), decoded);

    // On through the level grid into a game of chapter 1 (help pages, lessons, the message
    // dialog of level 4 and a bomb's flash all come with it) and out to the grid again.
    eng::Director::get().replaceScene(BigLevelScene::createScene());
    stage.step();
    stage.driver->advance(1.5f, 1.f / 60.f);
    stage.tapNode(stage.screenAs<BigLevelScene>()->levelBtn[0]);
    ASSERT_NE(stage.screenAs<LevelScene>(), nullptr);
    stage.step();
    for (int level : {1, 4}) {
        SCOPED_TRACE(level);
        GameManager::getInstance()->setLevelId(level);
        eng::Director::get().replaceScene(GameScene::createScene());
        stage.step();
        GameScene* game = stage.screenAs<GameScene>();
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(cache.find(kMenuBackground), nullptr);
        EXPECT_EQ(cache.find(kChaptersBackground), nullptr);
        EXPECT_EQ(cache.find(kGridBackground), nullptr) << "until a dialog leads there";
        game->startGame();  // 1-4: the message first
        game->startGame1();
        if (rules::momentsOf(1, level).itemLessons) game->newerHelp();  // 1-1's lessons
        game->cutBomb();
        game->setGameTime(-game->remainingTime);
        stage.driver->advance(0.5f, 1.f / 60.f);
        EXPECT_NE(cache.find(kGridBackground), nullptr) << "preloaded by the end dialog";
        // Back to the grid as the end dialog's buttons go (its help page covers them here).
        eng::Director::get().replaceSceneWithFade(LevelScene::createScene(), 1.f);
        stage.driver->advance(1.1f, 1.f / 60.f);
        ASSERT_NE(stage.screenAs<LevelScene>(), nullptr);
    }
    EXPECT_EQ(cache.decodedOnDemand(), decoded);

    // Without the preload the same screen decodes its pictures when it is built.
    cache.clear();
    eng::RefPtr<BigLevelScene> unloaded = BigLevelScene::create();
    EXPECT_GT(cache.decodedOnDemand(), decoded);
}
