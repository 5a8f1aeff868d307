#pragma once
// The common base of the four full-screen layers (main menu, chapter screen, level grid,
// game): building any of them asks the host for advert 9.
#include <string>

#include "engine/log.h"
#include "engine/scene.h"

class BaseLayer : public eng::Layer {
public:
    // The initialisation every derived init() runs first; false stops the build.
    virtual bool init();

    // Allocates a T, runs its init() and hands it over with its floating reference;
    // null when init() fails.
    template <class T>
    static T* createLayer() {
        return eng::Create::initialised<T>();
    }
    // A new scene holding one new T alone (an empty scene when T could not be built).
    template <class T>
    static eng::Scene* createSceneWith() {
        eng::Scene* scene = eng::Scene::create();
        if (T* layer = createLayer<T>()) scene->addChild(layer);
        return scene;
    }

protected:
    BaseLayer() = default;
};
