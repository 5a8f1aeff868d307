// The guidance of chapter 1: help pages before levels 1 and 2, and in the first game of
// level 1 the two item lessons (the xgsy rush at 25 s left, the hourglass at 5 s).
#include <string>

#include "engine/action.h"
#include "engine/layout.h"
#include "engine/log.h"
#include "game/GameScene.h"
#include "state/GameManager.h"
#include "ui/UIUtils.h"

namespace {
constexpr const char* kLogChannel = "game";
}  // namespace

// The help pages or the goal dialog open first, depending on the row momentsOf gave this level and
// on the first-game flags. The flags go in as an unnamed FirstGames, so their order must stay
// level 1, then level 2.
void GameScene::enterGame() {
    using namespace eng;
    GameManager* gm = GameManager::getInstance();
    if (!rules::showsHelpPages(moments, {gm->getIsFirstLevel_1(), gm->getIsFirstLevel_2()})) {
        run(act::sequence({act::delay(0.1f), act::call([this] { showAction(taskLayer); })}));
        return;
    }
    helpLayer = loadLayout(kHelpLayout);
    if (!helpLayer) {
        // Without its pages the game must still be playable: straight to the goals.
        helpLayer = Node::create();
        run(act::sequence({act::delay(0.1f), act::call([this] { showAction(taskLayer); })}));
    }
    addChild(helpLayer);
    // Tags of each page's two buttons; 0 keeps the tag the layout gives.
    static const int kPageTags[5][2] = {{kHelpNextTag, kHelpNextTag},
                                        {kHelpNextTag, kHelpNextTag},
                                        {kHelpPlayTag, 0},
                                        {kHelpGoalsAfterTipsTag, kHelpGoalsTag},
                                        {kHelpGoalsTag, kHelpGoalsTag}};
    for (int i = 0; i < 5; ++i) {
        Node* page = UIUtils::seekNodeByName(helpLayer, "Help_" + std::to_string(i + 1));
        helpPages[i] = page;
        if (!page) continue;
        const char* names[2] = {"OK1_btn", "Ok2_btn"};
        for (int b = 0; b < 2; ++b) {
            // The cast gives null both for a missing child and for one that is not a Button, so
            // either case is logged and the page's other button is still wired.
            auto* button = dynamic_cast<Button*>(page->childByName(names[b]));
            if (!button) {
                eng::log::debugf(kLogChannel, "help page %d has no button %s", i + 1, names[b]);
                continue;
            }
            button->setTouchCallback([this](Button* sender, TouchEventKind k) { dealButtonClick(sender, k); });
            // On page 3 (i = 2) OK1_btn becomes the play button, while Ok2_btn has 0 in the table
            // and stays as loaded.
            if (kPageTags[i][b]) button->setTag(kPageTags[i][b]);
        }
    }
    // firstHelpPage counts from 1: level 1 opens helpPages[0], level 2 opens helpPages[4].
    // showsHelpPages returns true only for a page above 0, so the index cannot drop below zero
    // here.
    showAction(helpPages[size_t(moments.firstHelpPage - 1)]);
}

// Both lessons are wired from one layout in a single call, though they come due at different
// times. Nothing here makes either layer visible.
void GameScene::newerHelp() {
    using namespace eng;
    teachLayer = loadLayout(kTeachLayout);
    if (!teachLayer) {
        // No lesson to show: the game must not stay stopped waiting for its button.
        resumeActions();
        return;
    }
    addChild(teachLayer);
    xgsyTeachLayer = teachLayer->childByName("XgsyLayer");
    shalouTeachLayer = teachLayer->childByName("ShalouLayer");

    // Runs twice below, once per layer. Its actions outlive the call, so they capture the nodes
    // and pointerRest by value.
    auto lesson = [this](Node* layer, const char* buttonName, int tag, Vec2 pointerRest) {
        if (!layer) return;
        if (auto* button = dynamic_cast<Button*>(layer->childByName(buttonName))) {
            button->setTag(tag);
            button->setTouchCallback([this](Button* sender, TouchEventKind k) { dealButtonClick(sender, k); });
        }
        Node* pointer = layer->childByName("F_1");
        Node* marker = layer->childByName("F_2");
        if (pointer && marker) {
            const Vec2 target = marker->position();
            // One round takes 3 s: 2 s of travel and 1 s of rest. moveTo aims at a fixed place, so
            // without the return to pointerRest the second round would have no distance to cover.
            pointer->run(act::repeatForever(act::sequence({act::call([pointer] { pointer->setVisible(true); }),
                                                           act::moveTo(2.f, target), act::call([pointer, pointerRest] {
                                                               // Hidden before it is put back, so the jump to the
                                                               // start is not seen.
                                                               pointer->setVisible(false);
                                                               pointer->setPosition(pointerRest);
                                                           }),
                                                           act::delay(1.f)})));
        }
        if (marker) {
            // Also a 3 s round, begun together with the pointer's: the marker appears after 2 s,
            // as the pointer arrives, and goes out when the next trip starts. Change one loop's
            // times and the two drift apart.
            marker->run(act::repeatForever(
                act::sequence({act::delay(2.f), act::call([marker] { marker->setVisible(true); }), act::delay(1.f),
                               act::call([marker] { marker->setVisible(false); })})));
        }
    };
    lesson(xgsyTeachLayer, "Item_2", kLessonXgsyTag, {810.f, 215.f});
    lesson(shalouTeachLayer, "Item_1", kLessonShalouTag, {810.f, 240.f});
}
