/*
 * Stands in for the Java side of JNI so that the host bridge can run in a test without a virtual
 * machine. The FakeHost constructor fills the JNI function tables with the local functions here
 * and passes its VM to host::jni::onLoad(). The bridge's method lookups then end in
 * FakeHost::lookup(), and its static calls go through invoke(), which records the arguments and
 * gives the prepared answer or leaves an exception pending. A method must be declared before the
 * bridge looks it up. The functions share one global host, so only one FakeHost may live at a
 * time.
 */
#include "support_game/fake_host.h"

#include <cstdarg>
#include <cstring>

#include "host/HostInterface.h"
#include "host/JniHelper.h"

namespace testing_support {
namespace {

// Lets the plain functions in the JNI tables reach the current FakeHost. The constructor sets it
// and the destructor clears it.
FakeHost* gHost = nullptr;

// Distinct addresses stand for the few Java objects the bridge touches.
char hostClassObj, classClassObj, loaderClassObj, threadClassObj, throwableClassObj, loaderObj, threadObj, exceptionObj;
// Only the addresses of these are compared; their contents are not read.
char getClassLoaderId, loadClassId, currentThreadId, contextLoaderId, systemLoaderId, toStringId;

// Turns an address into the JNI handle type a caller expects.
template <class T>
T as(void* p) {
    return reinterpret_cast<T>(p);
}

// FindClass takes names with slashes, but ClassLoader.loadClass takes them with dots: a/b/C
// becomes a.b.C.
std::string dotted(std::string s) {
    for (char& c : s) {
        if (c == '/') c = '.';
    }
    return s;
}

// Only marks the exception as pending, as JNI does. The calling function still has to return its
// own null or 0, and the mark stays until exceptionClear().
void raise() { gHost->pending = as<jthrowable>(&exceptionObj); }

jclass findClass(JNIEnv*, const char* name) {
    std::string n = name;
    if (n == host::jni::hostClassName()) return as<jclass>(&hostClassObj);
    if (n == "java/lang/Class") return as<jclass>(&classClassObj);
    if (n == "java/lang/ClassLoader") return as<jclass>(&loaderClassObj);
    if (n == "java/lang/Thread") return as<jclass>(&threadClassObj);
    if (n == "java/lang/Throwable") return as<jclass>(&throwableClassObj);
    // An unknown class gives null plus a pending exception, as the real FindClass does, so the
    // bridge's failure path runs too.
    raise();
    return nullptr;
}

jmethodID getMethodId(JNIEnv*, jclass, const char* name, const char*) {
    std::string n = name;
    if (n == "getClassLoader") return as<jmethodID>(&getClassLoaderId);
    if (n == "loadClass") return as<jmethodID>(&loadClassId);
    if (n == "getContextClassLoader") return as<jmethodID>(&contextLoaderId);
    if (n == "toString") return as<jmethodID>(&toStringId);
    raise();
    return nullptr;
}

jmethodID getStaticMethodId(JNIEnv*, jclass cls, const char* name, const char* sig) {
    if (cls == as<jclass>(&threadClassObj) && std::string(name) == "currentThread")
        return as<jmethodID>(&currentThreadId);
    if (cls == as<jclass>(&loaderClassObj) && std::string(name) == "getSystemClassLoader")
        return as<jmethodID>(&systemLoaderId);
    if (cls == as<jclass>(&hostClassObj)) {
        // The ID handed out is the address of the Method record itself, which invoke() casts back.
        // Name and signature must both match a declaration; otherwise the lookup raises, as for a
        // missing Java method.
        if (FakeHost::Method* m = gHost->lookup(name, sig)) return reinterpret_cast<jmethodID>(m);
    }
    raise();
    return nullptr;
}

jstring newString(JNIEnv*, const char* text) {
    // A jstring here is really a std::string pointer. The host keeps it in its list and frees it
    // in the destructor, which is why deleting a reference does nothing.
    auto* s = new std::string(text);
    gHost->strings.push_back(s);
    return reinterpret_cast<jstring>(s);
}
const char* stringChars(JNIEnv*, jstring s, jboolean* copy) {
    // Reports that no copy was made, as the caller gets the string's own buffer, and so
    // releaseChars() has nothing to free. JNI lets the caller pass null for this flag.
    if (copy) *copy = JNI_FALSE;
    return reinterpret_cast<std::string*>(s)->c_str();
}
void releaseChars(JNIEnv*, jstring, const char*) {}

jobject callObjectV(JNIEnv* e, jobject obj, jmethodID id, va_list args) {
    if (id == as<jmethodID>(&getClassLoaderId) || id == as<jmethodID>(&contextLoaderId)) return as<jobject>(&loaderObj);
    if (id == as<jmethodID>(&loadClassId)) {
        // The argument must come from newString(), because it is read back as a std::string.
        auto* name = reinterpret_cast<std::string*>(va_arg(args, jstring));
        if (*name == dotted(host::jni::hostClassName())) return as<jobject>(&hostClassObj);
        raise();
        return nullptr;
    }
    // Gives the text for an exception that the bridge turns into a string, whatever object it asks
    // about.
    if (id == as<jmethodID>(&toStringId)) return newString(e, "java.lang.IllegalStateException: host test failure");
    raise();
    return nullptr;
}
jobject callStaticObjectV(JNIEnv*, jclass, jmethodID id, va_list) {
    if (id == as<jmethodID>(&currentThreadId)) return as<jobject>(&threadObj);
    if (id == as<jmethodID>(&systemLoaderId)) return as<jobject>(&loaderObj);
    raise();
    return nullptr;
}

// Reads the arguments of a host method from its signature.
std::vector<long long> readArgs(const std::string& sig, va_list args) {
    std::vector<long long> out;
    // Starts at 1 to skip the opening bracket and stops at the closing one, so the return type is
    // not read.
    for (size_t i = 1; i < sig.size() && sig[i] != ')'; ++i) {
        switch (sig[i]) {
            case 'I':
            case 'Z':
            case 'S':
            case 'B':
            case 'C':
                // C++ promotes these smaller types to int when they are passed as variable
                // arguments, so int is the type to read back.
                out.push_back(va_arg(args, int));
                break;
            case 'J':
                out.push_back(va_arg(args, jlong));
                break;
            default:
                // An object or array is recorded as 0, which keeps the later arguments at their
                // positions. The index then moves to the end of the type's text: for
                // ([ILjava/lang/String;I)V the result is 0, 0 and the final int.
                out.push_back(0);
                (void)va_arg(args, void*);
                while (sig[i] == '[') ++i;
                if (sig[i] == 'L') i = sig.find(';', i);
        }
    }
    return out;
}

// Works only on an ID that getStaticMethodId() made from a Method record, not on the marker
// addresses above.
long long invoke(jmethodID id, va_list args) {
    auto* m = reinterpret_cast<FakeHost::Method*>(id);
    FakeHost::Call call{m->name, readArgs(m->signature, args)};
    // Recorded before the throw is decided, so a call that throws is recorded too.
    gHost->record(call);
    if (m->throws) {
        raise();
        return 0;
    }
    return m->answer ? m->answer(call.args) : 0;
}

void callStaticVoidV(JNIEnv*, jclass, jmethodID id, va_list args) { invoke(id, args); }
jint callStaticIntV(JNIEnv*, jclass, jmethodID id, va_list args) { return jint(invoke(id, args)); }
jboolean callStaticBooleanV(JNIEnv*, jclass, jmethodID id, va_list args) {
    // Any answer but 0 counts as true.
    return invoke(id, args) ? JNI_TRUE : JNI_FALSE;
}

jboolean exceptionCheck(JNIEnv*) { return gHost->pending ? JNI_TRUE : JNI_FALSE; }
jthrowable exceptionOccurred(JNIEnv*) { return gHost->pending; }
void exceptionClear(JNIEnv*) { gHost->pending = nullptr; }
void deleteRef(JNIEnv*, jobject) {}
// The objects are fixed addresses that nothing collects, so a global reference can be the same
// pointer.
jobject newGlobalRef(JNIEnv*, jobject o) { return o; }

jint getEnv(JavaVM*, void** out, jint) {
    *out = gHost ? gHost->envForVm() : nullptr;
    // Without a live FakeHost the thread counts as detached and the env pointer is null.
    return gHost ? JNI_OK : JNI_EDETACHED;
}
// Attaching hands out the same env as getEnv(), so all threads share one, and it fails likewise
// when there is no host.
jint attach(JavaVM* vm, void** out, void*) { return getEnv(vm, out, 0); }
jint detach(JavaVM*) { return JNI_OK; }

}  // namespace

FakeHost::FakeHost() {
    // Must come before onLoad() at the end, since any JNI call made from there looks up the host
    // through this pointer.
    gHost = this;
    envTable_.FindClass = findClass;
    envTable_.GetMethodID = getMethodId;
    envTable_.GetStaticMethodID = getStaticMethodId;
    envTable_.NewStringUTF = newString;
    envTable_.GetStringUTFChars = stringChars;
    envTable_.ReleaseStringUTFChars = releaseChars;
    // The variadic C++ wrappers in jni.h, such as CallObjectMethod, forward to these V forms, so
    // the plain forms need no entries.
    envTable_.CallObjectMethodV = callObjectV;
    envTable_.CallStaticObjectMethodV = callStaticObjectV;
    envTable_.CallStaticVoidMethodV = callStaticVoidV;
    envTable_.CallStaticIntMethodV = callStaticIntV;
    envTable_.CallStaticBooleanMethodV = callStaticBooleanV;
    envTable_.ExceptionCheck = exceptionCheck;
    envTable_.ExceptionOccurred = exceptionOccurred;
    envTable_.ExceptionClear = exceptionClear;
    envTable_.DeleteLocalRef = deleteRef;
    envTable_.DeleteGlobalRef = deleteRef;
    envTable_.NewGlobalRef = newGlobalRef;
    env_.functions = &envTable_;
    vmTable_.GetEnv = getEnv;
    vmTable_.AttachCurrentThread = attach;
    vmTable_.DetachCurrentThread = detach;
    vm_.functions = &vmTable_;
    host::jni::onLoad(&vm_);
}

FakeHost::~FakeHost() {
    // The bridge is given a null VM while gHost is still set, so a JNI call made on the way out
    // still finds its host. The strings are freed last.
    host::jni::onLoad(nullptr);
    gHost = nullptr;
    for (auto* s : strings) delete s;
}

void* FakeHost::envForVm() { return &env_; }

void FakeHost::method(const std::string& name, const std::string& signature, long long answer) {
    // The explicit Answer picks the overload below, which does the storing.
    method(name, signature, Answer([answer](const std::vector<long long>&) { return answer; }));
}

void FakeHost::method(const std::string& name, const std::string& signature, Answer answer) {
    // Name and signature together form the key, so overloads are kept apart, and declaring the
    // same pair again replaces its answer and ends any throwing.
    methods_[name + signature] = Method{name, signature, std::move(answer), false};
}

void FakeHost::throwing(const std::string& name, const std::string& signature) {
    methods_[name + signature] = Method{name, signature, {}, true};
}

void FakeHost::declareAll() {
    // The desktop host's default answers; every other method answers 0.
    const std::map<std::string, long long> answers = {
        {"getAdFreeTimeLimit", 5}, {"getUmNumber", 1}, {"getGGAD", 1}, {"hasMore", 1}};
    // Replaces earlier declarations of the same methods, so a test sets its special answers after
    // this call.
    for (const host::InterfaceEntry& e : host::kHostMethods) {
        auto it = answers.find(e.name);
        method(e.name, e.signature, it == answers.end() ? 0 : it->second);
    }
}

void FakeHost::set(const std::string& name, long long answer) {
    // Changes all overloads of the name and stops them throwing. A name that was not declared is
    // passed over without effect.
    for (auto& [key, m] : methods_) {
        if (m.name == name) {
            m.answer = [answer](const std::vector<long long>&) { return answer; };
            m.throws = false;
        }
    }
}

FakeHost::Method* FakeHost::lookup(const std::string& name, const std::string& signature) {
    auto it = methods_.find(name + signature);
    // Null means undeclared, which getStaticMethodId() turns into a pending exception.
    return it == methods_.end() ? nullptr : &it->second;
}

int FakeHost::count(const std::string& name) const {
    int n = 0;
    for (auto& c : calls_) n += c.name == name;
    return n;
}

std::vector<std::vector<long long>> FakeHost::argsOf(const std::string& name) const {
    std::vector<std::vector<long long>> out;
    for (auto& c : calls_) {
        // Gives one inner list per matching call, in recorded order, with 0 in the place of
        // objects and arrays.
        if (c.name == name) out.push_back(c.args);
    }
    return out;
}

}  // namespace testing_support
