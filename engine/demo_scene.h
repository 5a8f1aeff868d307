#pragma once
namespace eng {
class Scene;
// A small scene that shows the engine working: moving, rotating, fading rectangles and a
// trail that follows the finger.
Scene* makeDemoScene();
}  // namespace eng
