#include "host/BuiltInHost.h"

#include <random>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/text_label.h"

namespace host::builtin {
namespace {
constexpr const char* kLogChannel = "host";

bool installedFlag = false;
// Its own generator: drawing a prize must not move the game's rand() sequence.
std::minstd_rand prizes;

// Advert 0 is the only rewarded one the game asks for by number; 8 and 9 are adverts that
// simply do not come in a build without adverts, as on a phone with no network.
constexpr int kRewardedAdvert = 0;
constexpr int kLockedChapterMessage = 0;

// How a message looks and lasts (design units, seconds).
constexpr float kMessageY = 80.f;
constexpr float kMessagePadX = 24.f, kMessageHeight = 40.f;
constexpr float kMessageFontSize = 20.f;
constexpr float kMessageSeconds = 2.0f, kMessageFade = 0.3f;
constexpr int kMessageZ = 100000;  // above every dialog (those stand at 100 and below)
}  // namespace

void install() {
    installedFlag = true;
    prizes.seed(1);
}
void uninstall() { installedFlag = false; }
bool installed() { return installedFlag; }

void showAd(int id) {
    if (id == kRewardedAdvert) showMessage(kNoAdvert);
}
void isIngame(bool) {}
void exitGame() { eng::Director::get().end(); }
void enterTesselGameCenter() { showMessage(kNoGameCentre); }
int getAndroidRandom(int n) {
    if (n <= 1) return 0;
    return int(std::uniform_int_distribution<int>(0, n - 1)(prizes));
}
int getAdFreeTimeLimit() { return kAdFreeTimeLimit; }
int getUmNumber() { return kUmNumber; }
int getGGAD() { return kGGAD; }
bool hasMore() { return kHasMore; }
void toastShow(int id) {
    if (id == kLockedChapterMessage) {
        showMessage(kChapterLocked);
    } else {
        eng::log::debugf(kLogChannel, "no message number %d", id);
    }
}
int getSdkKind() { return kSdkKind; }
int isTesselGameCenter() { return kTesselGameCenter; }
void pauseGame() {}
void overAndLevelGame(int) {}
void viewMore() { showMessage(kNoMoreGames); }
void yszc() { showMessage(kPrivacy); }
void freeGift() { showMessage(kNoAdvert); }
void freeGiftKind(int) { showMessage(kNoAdvert); }

void showMessage(const std::string& text) {
    eng::log::debugf(kLogChannel, "message: %s", text.c_str());
    eng::Director& director = eng::Director::get();
    eng::Scene* scene = director.runningScene();
    if (!scene) return;
    if (eng::Node* old = scene->childByName(kMessageName)) old->removeFromParent();

    eng::TextLabel* label = eng::TextLabel::create(text, eng::TextLabel::kDefaultFamily, kMessageFontSize);
    const eng::Size box(label->size().width + 2 * kMessagePadX, kMessageHeight);
    eng::ColorLayer* back = eng::ColorLayer::create({20, 20, 20, 200}, box);
    back->setName(kMessageName);
    back->setPosition(director.designSize().width / 2 - box.width / 2, kMessageY - box.height / 2);
    label->setAnchor({0.5f, 0.5f});
    label->setPosition(box.width / 2, box.height / 2);
    back->addChild(label);
    scene->addChild(back, kMessageZ);
    back->run(eng::act::sequence({eng::act::delay(kMessageSeconds), eng::act::fadeOut(kMessageFade),
                                  eng::act::call([back] { back->removeFromParent(); })}));
}

}  // namespace host::builtin
