#pragma once
// What the host's native callbacks do in the game. The exported JNI functions of the host
// class (HostCallbacks.cpp) only forward here, so the effects can be tested without a VM.
// The host must call them on the game-loop thread, between frames.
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

}  // namespace host
