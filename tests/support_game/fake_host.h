#pragma once
// An in-process stand-in for the Java host: a minimal JavaVM and JNIEnv whose host class
// has the static methods a test declares (by name and JNI signature), with the answers it
// chooses, and which records every call. The game's bridge talks to it through the same
// lookups as to a real VM, so a method a test leaves out is missing just as on a host that
// lacks it.
//
// Only what the bridge uses is implemented; any other JNI function is a null pointer and
// crashes the test loudly.
#include <jni.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

class FakeHost {
public:
    struct Call {
        std::string name;
        std::vector<long long> args;  // ints, booleans as 0/1
    };
    using Answer = std::function<long long(const std::vector<long long>& args)>;

    // Installs itself as the VM of the bridge (as JNI_OnLoad would).
    FakeHost();
    // Removes the VM again: the bridge goes back to its fallbacks.
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // Declares a host method; its answer is a constant or a function of the arguments.
    void method(const std::string& name, const std::string& signature, long long answer = 0);
    void method(const std::string& name, const std::string& signature, Answer answer);
    // The host method throws when called.
    void throwing(const std::string& name, const std::string& signature);
    // Every method of the host class with its usual signature, answering as the desktop
    // host does by default (SDK kind 0, no game centre, advert level 1, more games, variant 1).
    void declareAll();
    void set(const std::string& name, long long answer);

    const std::vector<Call>& calls() const { return calls_; }
    int count(const std::string& name) const;
    // Arguments of every call of one method, in order.
    std::vector<std::vector<long long>> argsOf(const std::string& name) const;
    void clearCalls() { calls_.clear(); }

    // Implementation details used by the C callbacks.
    struct Method {
        std::string name, signature;
        Answer answer;
        bool throws = false;
    };
    Method* lookup(const std::string& name, const std::string& signature);
    void record(Call c) { calls_.push_back(std::move(c)); }
    jthrowable pending = nullptr;
    std::vector<std::string*> strings;
    void* envForVm();

private:
    std::map<std::string, Method> methods_;  // keyed by name + signature
    std::vector<Call> calls_;
    JNINativeInterface_ envTable_{};
    JNIInvokeInterface_ vmTable_{};
    JNIEnv env_{};
    JavaVM vm_{};
};

}  // namespace testing_support
