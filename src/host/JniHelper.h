#pragma once
// The game's own small layer over the JDK's jni.h: finds and calls static methods of the
// host class, from any thread, and never leaves a Java exception pending.
//
// The VM and the application's class loader are captured when a JVM loads the library
// (JNI_OnLoad). A thread that is not yet known to the VM is attached on its first call and
// detached when it ends. Every lookup goes through the class loader, so it works from
// threads whose own class path does not see the host class. With no VM (the plain desktop
// executable, the unit tests) every lookup fails.
#include <jni.h>

#include <string>
#include <string_view>

namespace host::jni {

// The host class, slash-separated (the build setting FRUIT_HOST_CLASS).
const char* hostClassName();

// Captures the VM and the host's class loader; called from JNI_OnLoad.
void onLoad(JavaVM* vm);
bool hasVm();
// The calling thread's environment, attaching the thread if needed; null without a VM.
JNIEnv* env();

// A static method of the host class, found by name and JNI type signature. Owns the local
// reference to the class it was found on.
class StaticMethod {
public:
    StaticMethod() = default;
    StaticMethod(const StaticMethod&) = delete;
    StaticMethod& operator=(const StaticMethod&) = delete;
    ~StaticMethod();

    // Looks the method up anew; false (and no pending exception) when there is no VM, no
    // host class or no such method.
    bool find(const char* name, const char* signature);

    JNIEnv* env() const { return env_; }
    jclass cls() const { return cls_; }
    jmethodID id() const { return id_; }
    const char* name() const { return name_; }

private:
    JNIEnv* env_ = nullptr;
    jclass cls_ = nullptr;
    jmethodID id_ = nullptr;
    const char* name_ = "";
};

// After a call into Java: when the call threw, logs the exception, clears it and returns
// true, so the caller can use its fallback. A pending exception would make the next JNI
// call abort the VM.
bool clearThrown(JNIEnv* env, std::string_view what);

// The exported C name of a native method under the JNI naming rule ("Java_" + mangled
// class + "_" + mangled method), for checking the exported callbacks.
std::string exportedName(std::string_view slashClass, std::string_view method);

}  // namespace host::jni

// Names a native callback of the host class: HOST_NATIVE(freeGift) is
// Java_org_fruitslice_host_TestJni_freeGift when FRUIT_HOST_CLASS is
// "org/fruitslice/host/TestJni". The build derives FRUIT_HOST_JNI_PREFIX from the same
// setting (host/java/CMakeLists.txt).
#define FRUIT_JNI_PASTE2(a, b) a##_##b
#define FRUIT_JNI_PASTE(a, b) FRUIT_JNI_PASTE2(a, b)
#define HOST_NATIVE(method) FRUIT_JNI_PASTE(FRUIT_HOST_JNI_PREFIX, method)
#define FRUIT_JNI_STR2(x) #x
#define FRUIT_JNI_STR(x) FRUIT_JNI_STR2(x)
