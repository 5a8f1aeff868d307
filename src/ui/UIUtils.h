#pragma once
// Helpers every screen uses: finding nodes of a loaded layout, the pop-in and pop-out of
// dialog boxes, and endless frame animations from sprite-frame names. No state.
#include <string>

namespace eng {
class Action;
class Node;
}  // namespace eng

class UIUtils {
public:
    UIUtils() = delete;

    // First node of the subtree (root included) with that name / tag, depth first in
    // pre-order, children in order of arrival; null for a null root or no match.
    static eng::Node* seekNodeByName(eng::Node* root, const std::string& name);
    static eng::Node* seekNodeByTag(eng::Node* root, int tag);
    // The same search by name, through the shown part of the tree only (a hidden node and
    // everything below it are passed over): what a player can see and a script can tap.
    static eng::Node* seekShownNodeByName(eng::Node* root, const std::string& name);

    // Pop-in: shows the parent, then grows the box from scale 0 to 1 in 0.8 s with a bounce.
    // A sibling box still shrinking is hidden at once, so that its end cannot hide the
    // shared parent under the box just opened.
    static void runShowAction(eng::Node* node);
    // Pop-out: shrinks the box to 0 in 0.1 s, then hides the parent and the box.
    static void runShowCloseAction(eng::Node* node);

    // An endless animation of the named frames, `delay` seconds each, not yet run. Names
    // missing from the frame cache are skipped (logged); with none left the action shows
    // nothing and never ends.
    static eng::Action* getEffectAction(int n, const char* const names[], float delay);

    // Tags of the pop actions, so that a new pop stops the one still running and an opening
    // box can tell a sibling's pending close.
    static constexpr int kPopInActionTag = 0x504F49;
    static constexpr int kPopOutActionTag = 0x504F4F;
};
