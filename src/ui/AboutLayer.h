#pragma once
// The about dialog of a device with the maker's game centre: an information picture, a
// button into the game centre through the host and a close button. Entering through the
// game centre earns a reward the host reports later; the store then grants it and closes
// this dialog (GameManager::getTesselGameCenterAward).
//
// The main menu keeps the open dialog in GameManager's aboutLayer (not owning it); the
// dialog clears that field when it closes and when it is destroyed with the menu, so the
// store never reaches a dialog that is gone.
#include <string>
#include <vector>

#include "engine/menu.h"
#include "engine/scene.h"

class AboutLayer : public eng::ColorLayer {
public:
    // A new dialog, built, with its floating reference; null when initialisation fails.
    static AboutLayer* create();
    virtual bool init();
    // The dialog's pictures, for loading them ahead.
    static std::vector<std::string> images();

    void menuCloseCallBack(eng::MenuImageItem* sender);
    void btnCallBack(eng::MenuImageItem* sender);

protected:
    friend struct eng::Create;
    AboutLayer() = default;
    ~AboutLayer() override;
};
