#pragma once
// What the host's native callbacks do in the game. The exported JNI functions of the host
// class (HostCallbacks.cpp) only forward here, so the effects can be tested without a VM.
//
// The host must call them on the game-loop thread, between frames. Once the loop thread is
// known (setLoopThread), a callback that arrives on another thread is not applied there (it
// would race the frame on unlocked state): it is logged and held until the loop thread
// calls runHeldCallbacks(), at its next frame.
#include <string>

namespace host {

// The rewarded advert of a free gift was watched: FreeGift::jlwp (the argument is ignored).
void onFreeGift(int ignored);
// Items bought or granted by the host: kind 0 hourglasses, 1 revives, 2 xgsy items.
void onFreepayresult(int kind, int count);
// A free reward by number (GameManager::getFreePayResultById).
void onGetFreePayResultById(int id);
// The host changed the screen: mode 1 800 x 960, mode 2 800 x 240, else 800 x 480.
void onReSize(int mode);
// The doubling advert was watched: the game scene's poll starts the game with score x2.
void onFreeAdDouble();
// The host asks the game to pause; the game scene's poll does it.
void onPauseGameSad();
// The player entered through the maker's game centre.
void onGetTesselGameCenterAward();
void onExitGameWithAd();

// The calling thread runs the game loop from now on (the Java host's loop calls it).
void setLoopThread();
// Forgets the loop thread: every callback is applied where it arrives again.
void clearLoopThread();
// Applies, in arrival order, the callbacks held back from other threads; returns how many.
// Called on the loop thread before each frame.
int runHeldCallbacks();

struct CallbackCounts {
    int onLoop = 0;   // applied on the loop thread (or with no loop thread known)
    int offLoop = 0;  // arrived on another thread and held for the loop
};
CallbackCounts callbackCounts();

// Runs one callback's effect under the thread rule above (used by the exported functions).
void deliver(const char* name, void (*effect)(int, int), int a, int b);

}  // namespace host
