/*
 * Sends each game request to the host and turns a missing or failing host into a no-op or a
 * fallback value, or, for exitGame with no VM, into the end of the application. An operation first
 * asks builtIn; if that is false it makes a StaticMethod, looks the Java method up, calls it and
 * clears whatever it throws. plainCommand and plainQuery hold this path for methods without
 * arguments; others spell it out where they take an argument or log around the call. No lookup is
 * kept between calls.
 */
#include "host/JniUtil.h"

#include "engine/director.h"
#include "engine/log.h"
#include "host/BuiltInHost.h"
#include "host/JniHelper.h"

namespace {
constexpr const char* kLogChannel = "JniUtil";

void line(const char* text) { eng::log::debug(kLogChannel, text); }

// Runs a void host method; false when it threw (the exception is logged and cleared).
template <class... Args>
bool callVoid(const host::jni::StaticMethod& m, Args... args) {
    // The arguments pass through C varargs, with no check against the signature, so callers cast
    // them to the exact JNI type, such as jint for I.
    m.env()->CallStaticVoidMethod(m.cls(), m.id(), args...);
    return !host::jni::clearThrown(m.env(), m.name());
}

// The result of a call that threw means nothing, so the fallback replaces it.
template <class... Args>
int callInt(const host::jni::StaticMethod& m, int fallback, Args... args) {
    jint r = m.env()->CallStaticIntMethod(m.cls(), m.id(), args...);
    return host::jni::clearThrown(m.env(), m.name()) ? fallback : int(r);
}

// The built-in host answers while there is no VM (the desktop game without --no-host).
bool builtIn() { return host::builtin::installed() && !host::jni::hasVm(); }

// A void host method without arguments or log lines of its own.
void plainCommand(const char* name, void (*builtInMethod)()) {
    if (builtIn()) return builtInMethod();
    host::jni::StaticMethod m;
    if (m.find(name, "()V")) callVoid(m);
}

// An int host method without arguments or log lines of its own.
int plainQuery(const char* name, int fallback, int (*builtInMethod)()) {
    // The built-in answer and the fallback can differ: getAdFreeTimeLimit gives 0 from the
    // built-in host but 5 when a VM's host has no such method.
    if (builtIn()) return builtInMethod();
    host::jni::StaticMethod m;
    if (!m.find(name, "()I")) return fallback;
    return callInt(m, fallback);
}
}  // namespace

void JniUtil::showAd(int id) {
    // Logged before the lookup, so the request shows even when no host takes it.
    eng::log::debugf(kLogChannel, "===showAd==%i==", id);
    if (builtIn()) {
        line("call int showAd(int a, int b) succeed");
        return host::builtin::showAd(id);
    }
    host::jni::StaticMethod m;
    if (!m.find("showAd", "(I)V")) return;
    line("call int showAd(int a, int b) succeed");
    callVoid(m, jint(id));
}

void JniUtil::isIngame(bool inGame) {
    if (builtIn()) return host::builtin::isIngame(inGame);
    host::jni::StaticMethod m;
    if (m.find("isIngame", "(Z)V")) callVoid(m, jboolean(inGame ? JNI_TRUE : JNI_FALSE));
}

void JniUtil::exitGame() {
    if (builtIn()) return host::builtin::exitGame();
    host::jni::StaticMethod m;
    // find fails both without a VM and when the VM's host lacks the method, so the two cases are
    // told apart below.
    if (!m.find("exitGame", "()V")) {
        line("jni:此函数不存在exitGame()");
        // Only the desktop executable runs without a VM: there is no host to end the
        // application, so the game ends it. A host without the method decides for itself.
        if (!host::jni::hasVm()) eng::Director::get().end();
        return;
    }
    callVoid(m);
}

void JniUtil::enterTesselGameCenter() {
    if (builtIn()) return host::builtin::enterTesselGameCenter();
    host::jni::StaticMethod m;
    if (!m.find("enterTesselGameCenter", "()V")) {
        line("jni:此函数不存在enterTesselGameCenter()");
        return;
    }
    callVoid(m);
}

int JniUtil::getAndroidRandom(int n) {
    int r = 0;
    if (builtIn()) {
        line("call int func2() succeed");
        r = host::builtin::getAndroidRandom(n);
    } else {
        host::jni::StaticMethod m;
        // Leaves without a result line; a method that is found but throws still logs its fallback,
        // as func2 return = 0.
        if (!m.find("getAndroidRandom", "(I)I")) return kAndroidRandomFallback;
        line("call int func2() succeed");
        r = callInt(m, kAndroidRandomFallback, jint(n));
    }
    eng::log::debugf(kLogChannel, "func2 return = %d", r);
    return r;
}

int JniUtil::getAdFreeTimeLimit() {
    return plainQuery("getAdFreeTimeLimit", kAdFreeTimeLimitFallback, host::builtin::getAdFreeTimeLimit);
}

int JniUtil::getUmNumber() { return plainQuery("getUmNumber", kUmNumberFallback, host::builtin::getUmNumber); }

int JniUtil::getGGAD() { return plainQuery("getGGAD", kGGADFallback, host::builtin::getGGAD); }

bool JniUtil::hasMore() {
    bool more = false;
    if (builtIn()) {
        line("call int func2() succeed");
        more = host::builtin::hasMore();
    } else {
        host::jni::StaticMethod m;
        if (!m.find("hasMore", "()Z")) return kHasMoreFallback;
        line("call int func2() succeed");
        // Called directly because callInt handles int results alone. If the method throws, the
        // answer is true and 1 is logged; the built-in host gives false and 0.
        jboolean r = m.env()->CallStaticBooleanMethod(m.cls(), m.id());
        more = host::jni::clearThrown(m.env(), m.name()) ? kHasMoreFallback : r != JNI_FALSE;
    }
    eng::log::debugf(kLogChannel, "func2 return = %d", more ? 1 : 0);
    return more;
}

void JniUtil::toastShow(int id) {
    host::jni::StaticMethod m;
    if (builtIn()) {
        host::builtin::toastShow(id);
    } else if (m.find("toastShow", "(I)V")) {
        callVoid(m, jint(id));
    } else {
        line("jni:此函数不存在toastShow()");
    }
    // Written in all three cases, whether or not a host method was found.
    eng::log::debugf(kLogChannel, "toastShow:%d", id);
}

int JniUtil::getSdkKind() { return plainQuery("getSdkKind", kSdkKindFallback, host::builtin::getSdkKind); }

int JniUtil::isTesselGameCenter() {
    return plainQuery("isTesselGameCenter", kTesselGameCenterFallback, host::builtin::isTesselGameCenter);
}

void JniUtil::pauseGame() {
    if (builtIn()) {
        host::builtin::pauseGame();
        return line("pausegame");
    }
    host::jni::StaticMethod m;
    // Needs both a found method and a call that did not throw; overAndLevelGame writes the same
    // line whatever happened.
    if (m.find("pauseGame", "()V") && callVoid(m)) line("pausegame");
}

void JniUtil::overAndLevelGame(int n) {
    line("ad----0");
    host::jni::StaticMethod m;
    if (builtIn()) {
        line("call int overAndLevelGame(int a) succeed");
        host::builtin::overAndLevelGame(n);
    } else if (m.find("overAndLevelGame", "(I)V")) {
        line("call int overAndLevelGame(int a) succeed");
        callVoid(m, jint(n));
    }
    line("pausegame");
}

void JniUtil::viewMore() { plainCommand("viewMore", host::builtin::viewMore); }

void JniUtil::yszc() { plainCommand("yszc", host::builtin::yszc); }

void JniUtil::freeGift() {
    // Written ahead of plainCommand, which logs nothing itself, so it appears with or without a
    // host.
    line("ad---11");
    plainCommand("freeGift", host::builtin::freeGift);
}

void JniUtil::freeGiftKind(int kind) {
    line("ad---22");
    if (builtIn()) return host::builtin::freeGiftKind(kind);
    // plainCommand cannot serve here: it looks up ()V, and this method takes an int.
    host::jni::StaticMethod m;
    if (m.find("freeGiftKind", "(I)V")) callVoid(m, jint(kind));
}
