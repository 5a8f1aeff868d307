#pragma once
// The host interface as one table: the static methods of the host class that the bridge
// looks up (JniUtil) and the native callbacks the library exports for it
// (HostCallbacks.cpp), each with its JNI signature. Every host (the Android activity, the
// desktop Java host, the tests' stand-in) implements exactly these; a check compares the
// Java sources, the exported symbols and JniUtil's lookups with this table, so keep one
// entry a line in this form.

namespace host {

struct InterfaceEntry {
    const char* name;
    const char* signature;
};

inline constexpr InterfaceEntry kHostMethods[] = {
    {"showAd", "(I)V"},           {"isIngame", "(Z)V"},
    {"exitGame", "()V"},          {"enterTesselGameCenter", "()V"},
    {"getAndroidRandom", "(I)I"}, {"getAdFreeTimeLimit", "()I"},
    {"getUmNumber", "()I"},       {"getGGAD", "()I"},
    {"hasMore", "()Z"},           {"toastShow", "(I)V"},
    {"getSdkKind", "()I"},        {"isTesselGameCenter", "()I"},
    {"pauseGame", "()V"},         {"overAndLevelGame", "(I)V"},
    {"viewMore", "()V"},          {"yszc", "()V"},
    {"freeGift", "()V"},          {"freeGiftKind", "(I)V"},
};

inline constexpr InterfaceEntry kHostCallbacks[] = {
    {"freeGift", "(I)V"},    {"freepayresult", "(II)V"}, {"getFreePayResultById", "(I)V"},    {"reSize", "(I)V"},
    {"freeAdDouble", "()V"}, {"pauseGameSad", "()V"},    {"getTesselGameCenterAward", "()V"}, {"exitGameWithAd", "()V"},
};

}  // namespace host
