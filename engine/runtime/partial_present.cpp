#include "partial_present.h"

#include <cstring>
#include <string>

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
    copy_ = reinterpret_cast<CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    if (copy_) log::debugf("driver", "frames presented by their damaged rectangles");
}

void PartialPresent::present(SDL_Renderer* sdl, const std::vector<SDL_Rect>& rects, int outputHeight) const {
    SDL_RenderFlush(sdl);
    // GLX counts rows from the bottom; the copy flushes the GL commands before it.
    for (const SDL_Rect& r : rects) copy_(display_, drawable_, r.x, outputHeight - r.y - r.h, r.w, r.h);
}

}  // namespace eng
