// The bomb: ten points off, the screen shakes and flashes, and every flying object goes
// without scoring. The game goes on at once.
#include "engine/action.h"
#include "engine/easing.h"
#include "engine/layout.h"
#include "game/GameScene.h"

void GameScene::cutBomb() {
    using namespace eng;
    isPaused = true;
    comboCount = 0;
    if (Node* flash = loadLayout(kFlashLayout)) {
        addChild(flash);
        flash->run(act::sequence({act::fadeOut(1.f), act::call([flash] { flash->removeFromParent(true); })}));
    }
    run(act::sequence({act::ease(act::moveBy(0.1f, {50.f, 0.f}), ease::bounceOut),
                       act::ease(act::moveBy(0.2f, {-100.f, 0.f}), ease::bounceOut),
                       act::ease(act::moveBy(0.1f, {50.f, 0.f}), ease::bounceOut)}));
    setScoreNum(rules::kBombPoints);
    // Swapped out first, so the list is already empty while its objects go.
    std::vector<RefPtr<FruitSprite>> objects;
    objects.swap(flyingObjects);
    for (const RefPtr<FruitSprite>& object : objects) {
        if (object) object->removeFromParent(true);
    }
    isPaused = false;
}
