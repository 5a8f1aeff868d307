#pragma once
// Presenting only part of a frame. A swap leaves the back buffer undefined, so a frame that
// changed in a few places would have to be drawn whole again; where the GL driver can copy
// a rectangle of the back buffer to the window without a swap, the back buffer keeps the
// last frame, only the damage is drawn into it, and only the damage goes to the window.
// Today: GLX with GLX_MESA_copy_sub_buffer (mesa, the desktop on X11). Elsewhere nothing is
// available and frames are presented with a swap.
#include <SDL.h>

#include <vector>

namespace eng {

class PartialPresent {
public:
    // Probes the GL context current for `sdl` (the window's renderer); available() says
    // whether it can present parts of frames.
    explicit PartialPresent(SDL_Renderer* sdl);
    ~PartialPresent();
    PartialPresent(const PartialPresent&) = delete;
    PartialPresent& operator=(const PartialPresent&) = delete;
    bool available() const { return copy_ != nullptr; }
    // Sends what is drawn, then copies these rectangles (output pixels, origin top left) of
    // the back buffer to the window, whose height in pixels is `outputHeight`.
    void present(SDL_Renderer* sdl, const std::vector<SDL_Rect>& rects, int outputHeight) const;
    // Whether a copy failed since the last call: the window's real size was not the one the
    // frame was drawn for (it changed under it). The X server's error for it is taken here
    // rather than ending the process, as Xlib's default handler would.
    bool takeFailure();

private:
    using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int w, int h);
    void* display_ = nullptr;
    unsigned long drawable_ = 0;
    CopySubBuffer copy_ = nullptr;
};

}  // namespace eng
