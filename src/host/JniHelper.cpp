/*
 * Connects the game to the Java VM: JNI_OnLoad stores the VM, a global reference to a class loader
 * and the loadClass method id, and StaticMethod::find later uses the three to reach the host
 * class. env supplies the calling thread's environment and attaches the thread when the VM does
 * not know it. After a call through a found method, the caller passes the same environment to
 * clearThrown, which has to run before further JNI calls. The stored values are written in onLoad
 * alone, so lookups fail until it has run.
 */
#include "host/JniHelper.h"

#include <cstdio>
#include <string>
#include <type_traits>

#include "engine/log.h"

namespace host::jni {
namespace log = eng::log;
namespace {

// The JDK's jni.h declares AttachCurrentThread with a void** and Android's (the NDK's) with
// a JNIEnv**; the library compiles against either.
template <class Vm>
jint attachCurrentThread(Vm* vm, JNIEnv** e) {
    // Vm is a template parameter so that the branch not chosen is never instantiated; with a plain
    // JavaVM* both calls would have to compile against the one jni.h in use.
    if constexpr (std::is_invocable_v<decltype(&Vm::AttachCurrentThread), Vm*, JNIEnv**, void*>) {
        return vm->AttachCurrentThread(e, nullptr);
    } else {
        return vm->AttachCurrentThread(reinterpret_cast<void**>(e), nullptr);
    }
}
constexpr std::string_view kLogChannel = "jni";

JavaVM* gVm = nullptr;
jobject gLoader = nullptr;       // global reference to the host's class loader
jmethodID gLoadClass = nullptr;  // ClassLoader.loadClass(String)

// loadClass wants dots where FindClass wants slashes: a/b/C becomes a.b.C.
std::string dottedHostClass() {
    std::string name = hostClassName();
    for (char& c : name) {
        if (c == '/') c = '.';
    }
    return name;
}

// Detaches, when its thread ends, a thread that this helper attached.
struct ThreadDetacher {
    bool attached = false;
    ~ThreadDetacher() {
        // A thread that the VM already knew keeps attached false, so it is left alone here.
        if (attached && gVm) gVm->DetachCurrentThread();
    }
};
thread_local ThreadDetacher tDetacher;

// Clears a pending exception without logging it (expected failures of a lookup).
void clearQuietly(JNIEnv* e) {
    if (e->ExceptionCheck()) e->ExceptionClear();
}

// The class loader to find the host class through: the one that loaded the host class,
// else the thread's context loader, else the system loader.
jobject findLoader(JNIEnv* e) {
    jobject loader = nullptr;
    if (jclass host = e->FindClass(hostClassName())) {
        jclass classClass = e->FindClass("java/lang/Class");
        jmethodID getLoader =
            classClass ? e->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;") : nullptr;
        // getClassLoader returns null for a class of the bootstrap loader; the next step then runs
        // just as it does when the class is not found.
        if (getLoader) loader = e->CallObjectMethod(host, getLoader);
        clearQuietly(e);
        if (classClass) e->DeleteLocalRef(classClass);
        e->DeleteLocalRef(host);
    } else {
        clearQuietly(e);
        log::debugf(kLogChannel, "host class %s is not visible at load time; using the context class loader",
                    hostClassName());
    }
    if (!loader) {
        jclass threadClass = e->FindClass("java/lang/Thread");
        jmethodID current =
            threadClass ? e->GetStaticMethodID(threadClass, "currentThread", "()Ljava/lang/Thread;") : nullptr;
        jmethodID context =
            threadClass ? e->GetMethodID(threadClass, "getContextClassLoader", "()Ljava/lang/ClassLoader;") : nullptr;
        jobject thread = current ? e->CallStaticObjectMethod(threadClass, current) : nullptr;
        if (thread && context) loader = e->CallObjectMethod(thread, context);
        clearQuietly(e);
        if (thread) e->DeleteLocalRef(thread);
        if (threadClass) e->DeleteLocalRef(threadClass);
    }
    if (!loader) {
        jclass loaderClass = e->FindClass("java/lang/ClassLoader");
        jmethodID system = loaderClass
                               ? e->GetStaticMethodID(loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;")
                               : nullptr;
        if (system) loader = e->CallStaticObjectMethod(loaderClass, system);
        clearQuietly(e);
        if (loaderClass) e->DeleteLocalRef(loaderClass);
    }
    return loader;
}
}  // namespace

const char* hostClassName() { return FRUIT_HOST_CLASS; }

void onLoad(JavaVM* vm) {
    // Must come first, since env reads gVm.
    gVm = vm;
    JNIEnv* e = env();
    if (!e) {
        log::debug(kLogChannel, "JNI_OnLoad: no environment for the loading thread");
        return;
    }
    jobject loader = findLoader(e);
    jclass loaderClass = e->FindClass("java/lang/ClassLoader");
    if (loaderClass) {
        gLoadClass = e->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        e->DeleteLocalRef(loaderClass);
    }
    clearQuietly(e);
    if (loader) {
        if (gLoader) e->DeleteGlobalRef(gLoader);
        // A local reference ends when JNI_OnLoad returns and is valid on this thread alone; find
        // needs the loader later and on other threads.
        gLoader = e->NewGlobalRef(loader);
        e->DeleteLocalRef(loader);
    }
    log::debugf(kLogChannel, "JNI_OnLoad: host class %s, class loader %s", hostClassName(),
                gLoader ? "found" : "missing");
}

bool hasVm() { return gVm != nullptr; }

JNIEnv* env() {
    if (!gVm) return nullptr;
    JNIEnv* e = nullptr;
    jint got = gVm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    if (got == JNI_OK) return e;
    // Attaching helps a detached thread only; another error, such as an unsupported version, gives
    // null.
    if (got != JNI_EDETACHED) return nullptr;
    if (attachCurrentThread(gVm, &e) != JNI_OK) {
        log::debug(kLogChannel, "cannot attach this thread to the VM");
        return nullptr;
    }
    // Using the thread-local here also brings it into being, so its destructor runs when this
    // thread ends.
    tDetacher.attached = true;
    return e;
}

StaticMethod::~StaticMethod() {
    // The local reference belongs to the thread that ran find, so the object has to be destroyed
    // on that thread.
    if (env_ && cls_) env_->DeleteLocalRef(cls_);
}

bool StaticMethod::find(const char* name, const char* signature) {
    name_ = name;
    JNIEnv* e = jni::env();
    if (!e || !gLoader || !gLoadClass) return false;
    // Lets one object serve several lookups: the earlier class reference is released, and the
    // fields reset below stay null when the new lookup fails.
    if (env_ && cls_) e->DeleteLocalRef(cls_);
    env_ = e;
    cls_ = nullptr;
    id_ = nullptr;

    jstring className = e->NewStringUTF(dottedHostClass().c_str());
    if (!className) {
        clearQuietly(e);
        return false;
    }
    auto cls = static_cast<jclass>(e->CallObjectMethod(gLoader, gLoadClass, className));
    e->DeleteLocalRef(className);
    // loadClass reports a missing class by throwing, so the exception is cleared before the next
    // lookup can start.
    if (e->ExceptionCheck() || !cls) {
        clearQuietly(e);
        if (cls) e->DeleteLocalRef(cls);
        log::debugf(kLogChannel, "host class %s not found", hostClassName());
        return false;
    }
    // The first lookup also runs the class's static initialiser, which may throw.
    jmethodID id = e->GetStaticMethodID(cls, name, signature);
    if (!id || e->ExceptionCheck()) {
        clearQuietly(e);
        e->DeleteLocalRef(cls);
        log::debugf(kLogChannel, "no static method %s%s on the host class", name, signature);
        return false;
    }
    // The object takes over the reference only once both lookups have worked; the failure paths
    // above release it themselves.
    cls_ = cls;
    id_ = id;
    return true;
}

bool clearThrown(JNIEnv* e, std::string_view what) {
    if (!e || !e->ExceptionCheck()) return false;
    // The throwable is fetched before the clearing, which would lose it, and the clearing comes
    // before toString, because Java must not be called with an exception pending.
    jthrowable thrown = e->ExceptionOccurred();
    e->ExceptionClear();
    std::string text = "an exception";
    if (thrown) {
        jclass throwableClass = e->FindClass("java/lang/Throwable");
        jmethodID toString =
            throwableClass ? e->GetMethodID(throwableClass, "toString", "()Ljava/lang/String;") : nullptr;
        auto str = toString ? static_cast<jstring>(e->CallObjectMethod(thrown, toString)) : nullptr;
        // toString may throw too, and a failed lookup above also leaves an exception; either way
        // the text stays "an exception".
        if (e->ExceptionCheck()) {
            e->ExceptionClear();
        } else if (str) {
            if (const char* chars = e->GetStringUTFChars(str, nullptr)) {
                text = chars;
                e->ReleaseStringUTFChars(str, chars);
            }
        }
        if (str) e->DeleteLocalRef(str);
        if (throwableClass) e->DeleteLocalRef(throwableClass);
        e->DeleteLocalRef(thrown);
    }
    log::debug(kLogChannel, "host method " + std::string(what) + " threw " + text + "; cleared, using the fallback");
    return true;
}

namespace {
// JNI name mangling: letters and digits stay, '/' becomes '_', '_' becomes "_1", ';' "_2",
// '[' "_3", any other ASCII character "_0xxxx" (its code in lower-case hex). The build
// only allows letters, digits, '_' and '/' in the host class name.
std::string mangle(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += char(c);
        } else if (c == '/') {
            out += '_';
        } else if (c == '_') {
            out += "_1";
        } else if (c == ';') {
            out += "_2";
        } else if (c == '[') {
            out += "_3";
        } else {
            // Room for "_0", four digits and the closing zero, seven in all: '$' has code 0x24 and
            // gives _00024.
            char buf[8];
            std::snprintf(buf, sizeof buf, "_0%04x", unsigned(c));
            out += buf;
        }
    }
    return out;
}
}  // namespace

std::string exportedName(std::string_view slashClass, std::string_view method) {
    // For class a_b/C and method run this gives Java_a_1b_C_run: the escape keeps an underscore in
    // a name apart from the one that stands for a slash.
    return "Java_" + mangle(slashClass) + "_" + mangle(method);
}

}  // namespace host::jni

// The VM calls this when a JVM loads the library.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    host::jni::onLoad(vm);
    return JNI_VERSION_1_6;
}
