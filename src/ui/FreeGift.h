#pragma once
// The free-gift dialog: the player earns one item by watching an advert the host plays.
//
// Kind 0, the gift offer (from the game scene): the prize the host drew, the count of free
// gifts left and a free button; one second after the host reports the advert as watched the
// prize is granted and the free button turns, a second later, into a confirm button.
// Kind 1, the exit offer (from the main menu): a gift for an advert, or leaving the game.
// Kind 2, the gift granted (opened by the exit offer itself): grants its prize when it is
// filled; closing it closes the exit offer beneath it too.
//
// Every kind dims the screen and swallows every touch outside its own buttons. The caller
// creates it, fills it with createUi(kind) and adds it with the z-order it chooses.
#include <string>
#include <vector>

#include "engine/menu.h"
#include "engine/scene.h"

class FreeGift : public eng::ColorLayer {
public:
    // A new, empty dialog with its floating reference; null when initialisation fails.
    static FreeGift* create();
    virtual bool init();
    // Every picture a dialog of any kind may show, for loading them ahead.
    static std::vector<std::string> images();

    // Fills the dialog for `kind` (0, 1 or 2), registers the touch guard and starts the poll.
    void createUi(int kind);
    // The poll, every 0.05 s: picks up the host's report and schedules the grant once.
    void updateUi(float dt);
    // One second after the report: the grant of kinds 0 and 1, by buttonState.
    void delayAward(float dt);
    // One second after a kind-0 grant: the free button comes back as the confirm button.
    void zyic(float dt);

    void menuCloseCallBack(eng::MenuImageItem* sender);
    void freeButtonCallBack(eng::MenuImageItem* sender);
    void exitGameCallBack(eng::MenuImageItem* sender);

    int kind = 0;
    // The kind-0 free button (non-owning: its menu, a child of this dialog, holds it).
    eng::MenuImageItem* freeButton = nullptr;

    // The host reported the rewarded advert as watched; the open dialog's poll picks it up.
    inline static bool jlwp = false;
    // Where the dialog on screen stands (0 to 6), shared by every FreeGift:
    // 0 / 1 kind 0 offering an hourglass / an xgsy item; 2 / 3 kind 0 after granting it;
    // 4 kind 1 waiting; 5 / 6 kind 2 having granted an hourglass / an xgsy item.
    inline static int buttonState = 0;

    static constexpr int kPrizeTag = 9;
    static constexpr int kCountLabelTag = 11;
    static constexpr int kConfirmTag = 52;
    // z-order of the granted dialog inside the exit offer.
    static constexpr int kGrantedZOrder = 10;
    static constexpr float kPollInterval = 0.05f;
    static constexpr float kAwardDelay = 1.0f;
    static constexpr float kConfirmDelay = 1.0f;
    // Timer keys.
    static constexpr const char* kPollKey = "updateUi";
    static constexpr const char* kAwardKey = "delayAward";
    static constexpr const char* kConfirmKey = "zyic";

protected:
    friend struct eng::Create;
    FreeGift() = default;
    ~FreeGift() override = default;

private:
    void close();
};

// A menu image button with the game's press feel: drawn at 0.8 of its size while the
// finger is on it, back to full size on release or cancel. The menu still acts on release
// over it. Used by the code-made dialogs.
class DialogButton : public eng::MenuImageItem {
public:
    static DialogButton* create(const std::string& normal, const std::string& pressed, Callback cb);
    static constexpr float kPressedScale = 0.8f;
    void draw(eng::Renderer& r, const eng::Affine& world, eng::Color4 color) const override;

protected:
    DialogButton() = default;
};
