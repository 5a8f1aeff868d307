/*
 * Talks to the X server directly to read a window's size or change its place, going past SDL's own
 * record. Both public functions first unwrap the SDL window into its X display and window, and
 * return false when that fails. Built without FRUIT_HAVE_X11, they do nothing but return false.
 */
#include "window_placement.h"

#ifdef FRUIT_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace eng {

#ifdef FRUIT_HAVE_X11
namespace {

// The X display and window behind an SDL window; false on another video driver.
bool x11Of(SDL_Window* window, Display*& display, Window& xwindow) {
    SDL_SysWMinfo info;
    // SDL reads this version to know the struct's layout, so it must be filled in before the call.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return display != nullptr;
}

// A window manager that follows the desktop's conventions names itself on the root window.
bool hasWindowManager(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                       &format, &count, &after, &data);
    // A missing property also gives Success, with type None and count 0, so the status alone
    // proves nothing.
    const bool named = got == Success && type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return named;
}

}  // namespace
#endif

bool serverWindowSize(SDL_Window* window, int& width, int& height) {
#ifdef FRUIT_HAVE_X11
    Display* display = nullptr;
    Window xwindow = 0;
    XWindowAttributes a;
    if (x11Of(window, display, xwindow) && XGetWindowAttributes(display, xwindow, &a)) {
        width = a.width;
        height = a.height;
        return true;
    }
#else
    (void)window;
    (void)width;
    (void)height;
#endif
    return false;
}

bool coverDisplayWithoutWindowManager(SDL_Window* window) {
#ifdef FRUIT_HAVE_X11
    Display* display = nullptr;
    Window xwindow = 0;
    SDL_Rect bounds;
    if (!x11Of(window, display, xwindow) || hasWindowManager(display)) return false;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) return false;
    // Bounds are in desktop coordinates: on the right of two 1920-wide displays side by side, x is
    // 1920, which keeps the window on its own display.
    XMoveResizeWindow(display, xwindow, bounds.x, bounds.y, unsigned(bounds.w), unsigned(bounds.h));
    XRaiseWindow(display, xwindow);
    XSync(display, False);  // done before the size is read back
    return true;
#else
    (void)window;
    return false;
#endif
}

}  // namespace eng
