#include "menus/BaseLayer.h"

#include "host/JniUtil.h"

bool BaseLayer::init() {
    // The engine's layer has nothing that can fail; the host hears of every screen built.
    JniUtil::showAd(9);
    return true;
}
