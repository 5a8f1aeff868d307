/*
 * Binds layout buttons to their handlers and turns touch events into press feedback, where a true
 * result on release tells the caller to act.
 */
#include "ui/ButtonFeel.h"

#include "engine/log.h"
#include "ui/Sound.h"
#include "ui/UIUtils.h"

namespace ui {

bool buttonFeel(eng::Node* button, eng::TouchEventKind kind, const char* clickSound) {
    switch (kind) {
        case eng::TouchEventKind::Began:
            if (clickSound && *clickSound) sound::playEffect(clickSound);
            button->setScale(0.8f);
            return false;
        case eng::TouchEventKind::Moved:
            return false;
        case eng::TouchEventKind::Cancelled:
            button->setScale(1.0f);
            return false;
        case eng::TouchEventKind::Ended:
            button->setScale(1.0f);
            return true;
    }
    // Reached only when kind matches no case above, which then counts as no click.
    return false;
}

eng::Button* bindButton(eng::Node* root, const std::string& name, int tag, eng::Button::Callback handler,
                        std::string_view logTag) {
    // A node of that name that is not a Button also casts to null, so it is logged as missing.
    auto* button = dynamic_cast<eng::Button*>(UIUtils::seekNodeByName(root, name));
    if (!button) {
        eng::log::debugf(logTag, "layout has no button %s", name.c_str());
        return nullptr;
    }
    button->setTag(tag);
    button->setTouchCallback(std::move(handler));
    return button;
}

}  // namespace ui
