#pragma once
// Frame animation: a sprite shows a list of frames in turn, `delayPerFrame` seconds each.
// One run plays the list once and ends on its last frame; repeatForever() around it cycles.
#include <vector>

#include "engine/action.h"
#include "engine/sprite_frames.h"

namespace eng {

class Animate : public TimedAction {
public:
    Animate(std::vector<SpriteFrame*> frames, float delayPerFrame);
    // Shows the first frame at once; the target must be a Sprite (anything else is left alone).
    void start(Node* target) override;
    void update(float t) override;
    size_t frameCount() const { return frames_.size(); }

private:
    void show(size_t index);
    std::vector<RefPtr<SpriteFrame>> frames_;
    size_t shown_ = size_t(-1);
};

namespace act {
// Null entries are dropped. An empty list makes an action of no duration that shows nothing.
TimedAction* animate(const std::vector<SpriteFrame*>& frames, float delayPerFrame);
}  // namespace act

}  // namespace eng
