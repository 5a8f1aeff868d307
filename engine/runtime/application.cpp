/*
 * Keeps a global pointer to the newest Application, null once that one is destroyed.
 */
#include "engine/application.h"

#include "engine/log.h"

namespace eng {
namespace {
Application* running = nullptr;
}  // namespace

Application::Application() {
    if (running) log::debug("app", "a second application object replaces the running one");
    running = this;
}

Application::~Application() {
    // A replaced object that dies later must leave its successor registered.
    if (running == this) running = nullptr;
}

Application* Application::current() { return running; }

}  // namespace eng
