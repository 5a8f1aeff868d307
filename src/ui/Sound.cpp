/*
 * Gates the engine's audio starts on the player's setting, keeping no state between calls.
 */
#include "ui/Sound.h"

#include "engine/audio.h"
#include "state/GameManager.h"

namespace sound {

void playEffect(const std::string& name) {
    if (GameManager::getInstance()->getIsHaveMusic()) eng::Audio::get().playEffect(name, false, 1.0f, 0.0f, 1.0f);
}

void playMusic(const std::string& name) {
    // Music refused here is not queued: once sound is switched on, it needs a new call.
    if (GameManager::getInstance()->getIsHaveMusic()) eng::Audio::get().playMusic(name, true);
}

void stopMusic() { eng::Audio::get().stopMusic(); }

}  // namespace sound
