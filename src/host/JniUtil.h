#pragma once
// The game's calls into the host (the Java class TestJni on the phone and in the desktop
// Java host). Each operation looks its host method up anew on every call and has a fixed
// fallback, so the game runs with no host at all: with no VM, a missing method, or a host
// method that throws, commands do nothing and queries return their fallback. The one
// exception: exitGame with no VM at all (the desktop executable) ends the application.
// With no VM and the built-in host installed (the desktop game, host/BuiltInHost.h) every
// method is found there instead, with the log lines of a found method.
//
// Called on the game-loop thread only.
class JniUtil {
public:
    JniUtil() = delete;

    // Fallbacks of the queries.
    static constexpr int kAndroidRandomFallback = 0;
    static constexpr int kAdFreeTimeLimitFallback = 5;
    static constexpr int kUmNumberFallback = 1;
    static constexpr int kGGADFallback = 1;
    static constexpr bool kHasMoreFallback = true;
    static constexpr int kSdkKindFallback = 0;
    static constexpr int kTesselGameCenterFallback = 0;

    static void showAd(int id);
    static void isIngame(bool inGame);
    static void exitGame();
    static void enterTesselGameCenter();
    // A random whole number from 0 to n - 1, as the host chooses it.
    static int getAndroidRandom(int n);
    // Free gifts the host still allows.
    static int getAdFreeTimeLimit();
    static int getUmNumber();
    // The advert level.
    static int getGGAD();
    static bool hasMore();
    static void toastShow(int id);
    // The menu variant (0 to 3).
    static int getSdkKind();
    static int isTesselGameCenter();
    static void pauseGame();
    static void overAndLevelGame(int n);
    static void viewMore();
    static void yszc();
    static void freeGift();
    static void freeGiftKind(int kind);
};
