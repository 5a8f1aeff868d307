#pragma once
// Every header of the desktop tooling includes this first: outside a target that links the
// desktop library (which defines FRUIT_DESKTOP_TOOLING) it stops the build, so the game,
// the shell and the phone library cannot come to depend on the tooling.
#ifndef FRUIT_DESKTOP_TOOLING
#error "the desktop tooling is only for targets that link the desktop library"
#endif
