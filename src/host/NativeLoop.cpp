// The game loop as the desktop Java host drives it: the native methods of
// org.fruitslice.host.DesktopHost. The host calls them on its main thread, one frame at a
// time, and delivers its callbacks between the frames.
#include <SDL.h>
#include <jni.h>

#include <string>
#include <vector>

#include "app/Runner.h"

extern "C" {

// Starts the game with the command-line arguments; done[0] is set when there is nothing
// more to run. Returns the runner's status.
JNIEXPORT jint JNICALL Java_org_fruitslice_host_DesktopHost_nativeStart(JNIEnv* env, jclass, jobjectArray args,
                                                                        jbooleanArray done) {
    std::vector<std::string> list;
    const jsize n = args ? env->GetArrayLength(args) : 0;
    for (jsize i = 0; i < n; ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(args, i));
        if (!s) continue;
        if (const char* chars = env->GetStringUTFChars(s, nullptr)) {
            list.emplace_back(chars);
            env->ReleaseStringUTFChars(s, chars);
        }
        env->DeleteLocalRef(s);
    }
    // The JVM keeps its own handling of Ctrl-C and termination.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    bool finished = false;
    int status = app::runnerStart(list, finished);
    if (done && env->GetArrayLength(done) > 0) {
        jboolean flag = finished ? JNI_TRUE : JNI_FALSE;
        env->SetBooleanArrayRegion(done, 0, 1, &flag);
    }
    return status;
}

// One frame; false when the game has ended.
JNIEXPORT jboolean JNICALL Java_org_fruitslice_host_DesktopHost_nativeFrame(JNIEnv*, jclass) {
    return app::runnerFrame() ? JNI_TRUE : JNI_FALSE;
}

// Ends the run; returns the exit status.
JNIEXPORT jint JNICALL Java_org_fruitslice_host_DesktopHost_nativeFinish(JNIEnv*, jclass) {
    return app::runnerFinish();
}

}  // extern "C"
