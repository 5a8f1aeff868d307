#include "partial_present.h"

#include <climits>
#include <cstring>
#include <string>

#ifdef FRUIT_HAVE_X11
#include <X11/Xlib.h>
#endif

#include "engine/log.h"

namespace eng {
namespace {
// GLX through the pointers SDL's GL loader gives, so that nothing links the GL library.
using GetCurrentDisplay = void* (*)();
using GetCurrentDrawable = unsigned long (*)();
using GetCurrentContext = void* (*)();
using QueryContext = int (*)(void* display, void* context, int attribute, int* value);
using QueryExtensionsString = const char* (*)(void* display, int screen);
constexpr int kGlxScreen = 0x800C;

#ifdef FRUIT_HAVE_X11
// The serials of the requests the copies made, [first, end): an error for one of them is a
// failed copy. Only the game loop's thread presents, and Xlib calls the handler on it.
struct Requests {
    unsigned long first = 0, end = 0;
};
Requests copies[8];
int nextCopy = 0;
bool copyFailed = false;
XErrorHandler previousHandler = nullptr;
int installed = 0;

int onXError(Display* display, XErrorEvent* e) {
    for (const Requests& r : copies) {
        if (e->serial >= r.first && e->serial < r.end) {
            copyFailed = true;
            return 0;
        }
    }
    return previousHandler ? previousHandler(display, e) : 0;
}
#endif

bool hasWord(const char* list, const char* word) {
    const size_t n = std::strlen(word);
    for (const char* p = list; p && (p = std::strstr(p, word)) != nullptr; p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}
}  // namespace

PartialPresent::PartialPresent(SDL_Renderer* sdl) {
    SDL_RendererInfo info{};
    const char* video = SDL_GetCurrentVideoDriver();
    if (!sdl || SDL_GetRendererInfo(sdl, &info) != 0 || !info.name || std::string(info.name) != "opengl" || !video ||
        std::string(video) != "x11") {
        return;
    }
    auto display = reinterpret_cast<GetCurrentDisplay>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
    auto drawable = reinterpret_cast<GetCurrentDrawable>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
    auto context = reinterpret_cast<GetCurrentContext>(SDL_GL_GetProcAddress("glXGetCurrentContext"));
    auto query = reinterpret_cast<QueryContext>(SDL_GL_GetProcAddress("glXQueryContext"));
    auto extensions = reinterpret_cast<QueryExtensionsString>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    if (!display || !drawable || !context || !query || !extensions) return;
    display_ = display();
    drawable_ = drawable();
    void* ctx = context();
    int screen = 0;
    if (!display_ || !drawable_ || !ctx || query(display_, ctx, kGlxScreen, &screen) != 0) return;
    if (!hasWord(extensions(display_, screen), "GLX_MESA_copy_sub_buffer")) return;
#ifdef FRUIT_HAVE_X11
    copy_ = reinterpret_cast<CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    if (!copy_) return;
    if (installed++ == 0) previousHandler = XSetErrorHandler(onXError);
    log::debugf("driver", "frames presented by their damaged rectangles");
#endif
}

PartialPresent::~PartialPresent() {
#ifdef FRUIT_HAVE_X11
    if (copy_ && --installed == 0) {
        XSetErrorHandler(previousHandler);
        previousHandler = nullptr;
    }
#endif
}

bool PartialPresent::takeFailure() {
#ifdef FRUIT_HAVE_X11
    const bool failed = copyFailed;
    copyFailed = false;
    return failed;
#else
    return false;
#endif
}

void PartialPresent::present(SDL_Renderer* sdl, const std::vector<SDL_Rect>& rects, int outputHeight) const {
    SDL_RenderFlush(sdl);
#ifdef FRUIT_HAVE_X11
    auto* display = static_cast<Display*>(display_);
    Requests& mine = copies[nextCopy];
    nextCopy = (nextCopy + 1) % 8;
    mine = {NextRequest(display), ULONG_MAX};  // an error may come back during the copy itself
    // GLX counts rows from the bottom; the copy flushes the GL commands before it.
    for (const SDL_Rect& r : rects) copy_(display_, drawable_, r.x, outputHeight - r.y - r.h, r.w, r.h);
    mine.end = NextRequest(display);
#else
    (void)rects;
    (void)outputHeight;
#endif
}

}  // namespace eng
