/*
 * Shows one cached texture stretched over the node's content size, which auto size keeps equal to
 * the image's own size on each successful load.
 */
#include "engine/image_view.h"

#include "engine/renderer.h"

namespace eng {

ImageView::ImageView() { setAnchor({0.5f, 0.5f}); }

ImageView* ImageView::create(const std::string& file) {
    auto* v = new ImageView();
    if (!file.empty()) v->loadImage(file);
    return v;
}

bool ImageView::loadImage(const std::string& file) {
    file_ = file;
    // A failed load drops the previous picture too, while the size stays and the requested name
    // remains in file_.
    texture_ = TextureCache::get().load(file);
    if (texture_ && autoSize_) setSize(texture_->size());
    return bool(texture_);
}

void ImageView::setAutoSize(bool on) {
    autoSize_ = on;
    if (on && texture_) setSize(texture_->size());
}

void ImageView::draw(Renderer& r, const Affine& world, Color4 color) const {
    if (!texture_ || !texture_->sdl()) return;
    const Rect box(0, 0, size().width, size().height);
    r.drawMesh(texture_->sdl(), world, box, texture_->uv(), texture_->mesh(), false, false, color);
}

}  // namespace eng
