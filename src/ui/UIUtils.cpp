#include "ui/UIUtils.h"

#include <vector>

#include "engine/action.h"
#include "engine/animation.h"
#include "engine/easing.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/sprite_frames.h"

using eng::Node;

Node* UIUtils::seekNodeByName(Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->name() == name) return root;
    for (Node* child : root->children()) {
        if (Node* found = seekNodeByName(child, name)) return found;
    }
    return nullptr;
}

Node* UIUtils::seekShownNodeByName(Node* root, const std::string& name) {
    if (!root || !root->visible()) return nullptr;
    if (root->name() == name) return root;
    for (Node* child : root->children()) {
        if (Node* found = seekShownNodeByName(child, name)) return found;
    }
    return nullptr;
}

Node* UIUtils::seekNodeByTag(Node* root, int tag) {
    if (!root) return nullptr;
    if (root->tag() == tag) return root;
    for (Node* child : root->children()) {
        if (Node* found = seekNodeByTag(child, tag)) return found;
    }
    return nullptr;
}

void UIUtils::runShowAction(Node* node) {
    if (!node) return;
    // A pop-out still shrinking would hide the box again once its 0.1 s are up.
    node->stopActionsByTag(kPopInActionTag);
    node->stopActionsByTag(kPopOutActionTag);
    if (Node* p = node->parent()) {
        // Dialogs can share one parent; a sibling's pop-out would hide that parent, and this
        // box with it, when its shrink ends. Such a close ends now instead, parent kept.
        for (Node* sibling : p->children()) {
            if (sibling != node && sibling->stopActionsByTag(kPopOutActionTag) > 0) {
                sibling->setScale(0.f);
                sibling->setVisible(false);
            }
        }
        p->setVisible(true);
    }
    node->setScale(0.f);
    node->setVisible(true);
    eng::Action* a = eng::act::ease(eng::act::scaleTo(0.8f, 1.f), eng::ease::bounceOut);
    a->setTag(kPopInActionTag);
    node->run(a);
}

void UIUtils::runShowCloseAction(Node* node) {
    if (!node) return;
    node->stopActionsByTag(kPopInActionTag);
    node->stopActionsByTag(kPopOutActionTag);
    eng::Action* a = eng::act::sequence({eng::act::scaleTo(0.1f, 0.f), eng::act::call([node] {
                                             if (Node* p = node->parent()) p->setVisible(false);
                                             node->setVisible(false);
                                         })});
    a->setTag(kPopOutActionTag);
    node->run(a);
}

eng::Action* UIUtils::getEffectAction(int n, const char* const names[], float delay) {
    std::vector<eng::SpriteFrame*> frames;
    for (int i = 0; names && i < n; ++i) {
        if (!names[i]) {
            eng::log::debugf("UIUtils", "getEffectAction: frame name %d is null, skipped", i);
            continue;
        }
        // The cache logs a missing name; the animation just goes without that frame.
        if (eng::SpriteFrame* f = eng::SpriteFrameCache::get().frame(names[i])) frames.push_back(f);
    }
    return eng::act::repeatForever(eng::act::animate(frames, delay));
}
