#pragma once
// A picture from an image file, stretched over its content size, or sizing itself to the
// image while auto size is on (the default).
#include <string>

#include "engine/node.h"
#include "engine/texture.h"

namespace eng {

class ImageView : public Node {
public:
    static ImageView* create(const std::string& file = {});

    // A missing image is logged and leaves the view empty (it draws nothing, keeps its size).
    bool loadImage(const std::string& file);
    const std::string& imageFile() const { return file_; }
    Texture* texture() const { return texture_.get(); }
    // On: the content size follows the image, now and at every later load.
    void setAutoSize(bool on);
    bool autoSize() const { return autoSize_; }

    void draw(Renderer& r, const Affine& world, Color4 color) const override;

protected:
    ImageView();

private:
    RefPtr<Texture> texture_;
    std::string file_;
    bool autoSize_ = true;
};

}  // namespace eng
