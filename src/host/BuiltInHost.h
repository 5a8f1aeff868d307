#pragma once
// The host the desktop game carries inside itself when no JVM has loaded it: the host of a
// build with no advert network (docs/host.md is its table of answers). Once installed, every
// JniUtil operation finds its host method here, writes the log lines of a found method and
// takes this answer; the game's rules then hide what needs an advert (the free-gift button,
// the more-games button, the exit offer), and what still shows says so on screen.
//
// It never replaces a real host: JniUtil asks it only while there is no VM. The runner
// installs it unless told --no-host; the unit tests install it where they test it.
#include <string>

namespace host::builtin {

void install();
void uninstall();
bool installed();

// The answers of the queries.
constexpr int kAdFreeTimeLimit = 0;  // no free gift: the game scene hides its button
constexpr int kUmNumber = 1;
constexpr int kGGAD = 1;          // "x2 Score" asks for its advert; exit ends the game at once
constexpr bool kHasMore = false;  // no more-games page
constexpr int kSdkKind = 0;
constexpr int kTesselGameCenter = 0;  // no game centre: about opens the privacy note

// The short messages it shows where a phone's host would show its own.
constexpr const char* kNoAdvert = "No advert is available";
constexpr const char* kChapterLocked = "Locked: win level 8 of the chapter before with 2 stars";
constexpr const char* kPrivacy = "No adverts, nothing sent: your progress stays on this computer";
constexpr const char* kNoGameCentre = "There is no game centre in this version";
constexpr const char* kNoMoreGames = "There is no more-games page in this version";

// The host methods, as the phone's TestJni has them.
void showAd(int id);
void isIngame(bool inGame);
void exitGame();
void enterTesselGameCenter();
int getAndroidRandom(int n);
int getAdFreeTimeLimit();
int getUmNumber();
int getGGAD();
bool hasMore();
void toastShow(int id);
int getSdkKind();
int isTesselGameCenter();
void pauseGame();
void overAndLevelGame(int n);
void viewMore();
void yszc();
void freeGift();
void freeGiftKind(int kind);

// Shows a short message over the running scene, as a phone shows a host's toast: at the
// bottom, over everything, for about two seconds, touched by nothing; a new one replaces
// the one on screen. Logged as "message: TEXT".
void showMessage(const std::string& text);
// The node name of the message on screen.
constexpr const char* kMessageName = "hostMessage";

}  // namespace host::builtin
