#pragma once
// Sound as the game plays it: every effect and music change first asks the store whether
// sound is on; effects play once at pitch 1.0, pan 0 and gain 1.0; music loops.
#include <string>

namespace sound {

void playEffect(const std::string& name);
void playMusic(const std::string& name);
// Stopping needs no permission: it is how sound is switched off.
void stopMusic();

}  // namespace sound
