// Frame lists of the sprite sheets ("fruits.plist" and the others), with or without tight
// meshes: registered against a real sheet as the loading scene does, every frame read drawn
// once (flipped, so both ways of mapping a mesh run; the batch is built, not rasterised),
// then forgotten.
#include <rapidjson/document.h>

#include "engine/json_read.h"
#include "engine/sprite.h"
#include "engine/sprite_frames.h"
#include "engine/texture.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Stage& stage = fuzz::stage();
    static eng::Texture* sheet = eng::TextureCache::get().load("fruits.png");
    const std::string text = fuzz::text(data, size);
    if (eng::SpriteFrameCache::get().addFramesFromText(text, "fuzz.plist", sheet) > 0) {
        rapidjson::Document doc;
        eng::json::parse(doc, text);
        eng::Renderer& r = stage.driver->renderer();
        r.setRasterize(false);
        r.beginFrame({800, 480}, {800, 480});
        const auto& frames = *eng::json::member(doc, "frames");
        bool flip = false;
        for (auto it = frames.MemberBegin(); it != frames.MemberEnd(); ++it) {
            const std::string name(it->name.GetString(), it->name.GetStringLength());
            if (!eng::SpriteFrameCache::get().has(name)) continue;
            const eng::RefPtr<eng::Sprite> s(eng::Sprite::createWithFrameName(name));
            s->setFlipX(flip);
            s->setFlipY(!flip);
            flip = !flip;
            s->draw(r, eng::Affine{1, 0, 0, 1, 400, 240}, {255, 255, 255, 255});
        }
        r.endFrame();
        r.setRasterize(true);
    }
    eng::SpriteFrameCache::get().clear();
    return 0;
}
