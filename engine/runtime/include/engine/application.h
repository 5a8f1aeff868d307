#pragma once
// The application object: the game specialises it, the drivers call it at the three
// moments of its life (launched, sent to the background, brought back).
namespace eng {

struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class Application {
public:
    virtual ~Application();
    // Asked before the drawing surface is made.
    virtual void configureSurface(SurfaceAttributes& attrs) {}
    // Returns false to abort start-up.
    virtual bool didFinishLaunching() = 0;
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}

    // The one running application (non-owning; set by the constructor, cleared by the destructor).
    static Application* current();

protected:
    Application();
};

}  // namespace eng
