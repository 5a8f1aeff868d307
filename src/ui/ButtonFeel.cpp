#include "ui/ButtonFeel.h"

#include "ui/Sound.h"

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
    return false;
}

}  // namespace ui
