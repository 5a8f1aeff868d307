#pragma once
// Where a window really is on the screen, beyond what SDL believes (the window driver's full
// screen). SDL takes a full-screen request as done at once and reports the display's size;
// on an X server with no window manager nobody carries the request out, and the window keeps
// its size while SDL draws for the display's (a zoomed, cropped corner).
#include <SDL.h>

namespace eng {

// The window's size on the screen as the display server has it, in window coordinates
// (those of the mouse), into width and height: true on X11; false, leaving them alone, on
// drivers where SDL's own figure is all there is.
bool serverWindowSize(SDL_Window* window, int& width, int& height);

// After a full-screen request: when no window manager will carry it out (X11 with none
// running), moves and sizes the window over its display itself. True when it did.
bool coverDisplayWithoutWindowManager(SDL_Window* window);

}  // namespace eng
