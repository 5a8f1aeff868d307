#include "app/LoadScene.h"

#include <string>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/layout.h"
#include "engine/log.h"
#include "engine/sprite_frames.h"
#include "engine/texture.h"
#include "game/GameScene.h"
#include "menus/MainScene.h"
#include "state/GameManager.h"
#include "ui/Sound.h"

eng::Scene* LoadScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    if (LoadScene* layer = create()) scene->addChild(layer);
    return scene;
}

namespace {
int playChapter = 0, playLevel = 0;
}  // namespace

void LoadScene::playAfterLoading(int chapter, int level) {
    playChapter = chapter;
    playLevel = level;
}

eng::Scene* LoadScene::nextScene() {
    if (playChapter == 0) return MainScene::createScene();
    GameManager* gm = GameManager::getInstance();
    gm->setBigLevelId(playChapter);
    gm->setLevelId(playLevel);
    return GameScene::createScene();
}

LoadScene* LoadScene::create() { return eng::Create::initialised<LoadScene>(); }

bool LoadScene::init() {
    // Nothing of the layout is looked up: it is the whole loading screen.
    if (eng::Node* layout = eng::loadLayout("res/LoadingLayer.csb")) addChild(layout);

    run(eng::act::sequence({eng::act::delay(kShowSeconds), eng::act::call([] {
                                sound::playMusic("mainmenu.mp3");
                                eng::Director::get().replaceScene(nextScene());
                            })}));

    // The completions capture only the frame list's name: a sheet that arrives after the
    // menu has replaced this scene is still registered and touches nothing of it.
    for (const Sheet& sheet : kSheets) {
        std::string frames = sheet.frames;
        eng::TextureCache::get().loadAsync(sheet.image, [frames](eng::Texture* texture) {
            if (!texture) return;  // the loader has logged why; its frames stay unregistered
            eng::SpriteFrameCache::get().addFramesFromFile(frames, texture);
        });
    }

    // The next screen's pictures decode on the loader after the sheets while this screen is
    // up, so that building it finds them cached (it asks for the ones after it itself).
    eng::TextureCache::get().preload(preloadedImages());
    return true;
}

std::vector<std::string> LoadScene::preloadedImages() {
    // A game asked for on the command line comes right after this screen instead of the menu.
    return playChapter != 0 ? GameScene::images(playChapter) : MainScene::images();
}
