#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/director.h"
#include "engine/driver.h"
#include "engine/layout.h"
#include "engine/particles.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "support/media_stage.h"

using namespace eng;
using testing_support::LogCapture;
using testing_support::MediaStage;

namespace {

Color4 pixelAt(SDL_Surface* s, int x, int y) {
    Uint32 v = static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
    Color4 c;
    SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

// A small headless stage of its own size and design size (1:1), for pixel tests.
struct SmallStage {
    SmallStage(int w, int h) {
        testing_support::clearMediaCaches();
        Director::get().reset();
        FileSystem::get().reset();
        FileSystem::get().setAssetRoot(testing_support::mediaFixtures());
        driver = std::make_unique<HeadlessDriver>(w, h);
        Director::get().setDesignResolution(Size(float(w), float(h)));
        scene = Scene::create();
        Director::get().runScene(scene);
    }
    ~SmallStage() {
        testing_support::clearMediaCaches();
        Director::get().reset();
        driver.reset();
        FileSystem::get().reset();
    }
    std::unique_ptr<HeadlessDriver> driver;
    Scene* scene = nullptr;
};

}  // namespace

TEST(Renderer, SpritesOfOneSheetGoOutInOneDrawCall) {
    MediaStage stage;
    SpriteFrameCache::get().addFramesFromFile("sheet.plist");
    const char* names[] = {"red.png", "green.png", "blue.png", "white.png"};
    for (int i = 0; i < 200; ++i) {
        Sprite* s = Sprite::createWithFrameName(names[i % 4]);
        s->setPosition(float(i * 4 % 800), float(i * 7 % 480));
        s->setRotation(float(i));
        stage.scene->addChild(s);
    }
    Renderer& r = stage.driver->renderer();
    stage.step();  // every step builds the batch, rasterised or not
    EXPECT_EQ(r.quadsDrawn(), 200);
    EXPECT_EQ(r.drawCalls(), 1);
    stage.driver->renderFrame();
    EXPECT_EQ(r.drawCalls(), 1);

    // Without batching a step builds nothing, and a frame asked for is still drawn whole.
    stage.driver->setBatching(false);
    stage.scene->removeAllChildren();
    stage.step();
    EXPECT_EQ(r.quadsDrawn(), 200) << "the last batch stays as it was";
    stage.driver->renderFrame();
    EXPECT_EQ(r.quadsDrawn(), 0);
    stage.driver->setBatching(true);
}

TEST(Renderer, FlushesOnlyWhenTextureOrBlendChanges) {
    MediaStage stage;
    SpriteFrameCache::get().addFramesFromFile("sheet.plist");
    // sheet, sheet, other image, sheet additive, sheet additive, sheet normal, flat colour
    struct Item {
        const char* frame;
        const char* image;
        Blend blend;
    } items[] = {{"red.png", nullptr, Blend::Normal},   {"green.png", nullptr, Blend::Normal},
                 {nullptr, "dot.png", Blend::Normal},   {"blue.png", nullptr, Blend::Additive},
                 {"red.png", nullptr, Blend::Additive}, {"white.png", nullptr, Blend::Normal}};
    float x = 20;
    for (const Item& it : items) {
        Sprite* s = it.frame ? Sprite::createWithFrameName(it.frame) : Sprite::createWithImage(it.image);
        s->setBlend(it.blend);
        s->setPosition(x += 30, 100);
        stage.scene->addChild(s);
    }
    stage.scene->addChild(ColorLayer::create({0, 0, 0, 128}, {10, 10}));
    Renderer& r = stage.driver->renderer();
    Director::get().render(r);
    EXPECT_EQ(r.quadsDrawn(), 7);
    EXPECT_EQ(r.drawCalls(), 5);  // sheet | dot | sheet additive | sheet | flat
}

TEST(Renderer, QuadsWhollyOutsideTheScreenAreCulled) {
    MediaStage stage;
    SpriteFrameCache::get().addFramesFromFile("sheet.plist");
    struct {
        Vec2 pos;
        bool drawn;
    } cases[] = {{{400, 240}, true},  {{-7, 240}, true},  {{-9, 240}, false},  {{807, 240}, true},
                 {{809, 240}, false}, {{400, -9}, false}, {{400, 489}, false}, {{400, 487}, true}};
    Renderer& r = stage.driver->renderer();
    for (const auto& c : cases) {
        Sprite* s = Sprite::createWithFrameName("red.png");  // 16 x 16 around its position
        s->setPosition(c.pos);
        stage.scene->addChild(s);
        Director::get().render(r);
        EXPECT_EQ(r.quadsDrawn(), c.drawn ? 1 : 0) << c.pos.x << "," << c.pos.y;
        EXPECT_EQ(r.quadsCulled(), c.drawn ? 0 : 1) << c.pos.x << "," << c.pos.y;
        s->removeFromParent();
    }
}

// A draw whose colour has alpha 0 at 8 bits changes no pixel and is not sent; alpha 1 is
// sent, whatever way it is drawn. A particle's alpha is its colour's times its node's,
// rounded down: below one level it is not drawn.
TEST(Renderer, DrawsOfAlphaZeroAreSkippedAndFaintOnesAreNot) {
    struct Case {
        float alpha;  // of the colour (a particle's, of its start and end colour)
        bool drawn;
    } cases[] = {{0, false}, {0.9f, false}, {1, true}, {128, true}, {255, true}};
    const Vec2 corners[4] = {{10, 10}, {40, 10}, {40, 40}, {10, 40}};
    Mesh triangle;
    triangle.points = {{0, 0}, {1, 0}, {0, 1}};
    triangle.indices = {0, 1, 2};
    for (const Case& c : cases) {
        Renderer r(nullptr);
        r.setRasterize(false);
        const Color4 color{255, 255, 255, uint8_t(c.alpha)};
        const std::function<void()> draws[] = {
            [&] { r.drawQuad(nullptr, corners, Rect(0, 0, 1, 1), color); },
            [&] { r.drawRect(nullptr, Affine(), Rect(10, 10, 30, 30), Rect(0, 0, 1, 1), color, Blend::Additive); },
            [&] {
                r.drawMesh(nullptr, Affine(), Rect(10, 10, 30, 30), Rect(0, 0, 1, 1), &triangle, false, false, color);
            },
        };
        for (const auto& draw : draws) {
            r.beginFrame({800, 480}, {800, 480});
            draw();
            r.endFrame();
            EXPECT_EQ(r.quadsDrawn(), c.drawn ? 1 : 0) << c.alpha;
        }
    }
    for (const Case& c : cases) {
        MediaStage stage;
        ParticleConfig config;
        config.maxParticles = 3;
        config.duration = 0;  // one burst
        config.life = 10;
        config.startSize = config.endSize = 8;
        config.startColor[3] = config.endColor[3] = c.alpha;
        ParticleSystem* p = ParticleSystem::create(config);
        p->setPosition(400, 240);
        stage.scene->addChild(p);
        stage.step();
        ASSERT_EQ(p->particles().size(), 3u);
        EXPECT_EQ(stage.driver->renderer().quadsDrawn(), c.drawn ? 3 : 0) << c.alpha;
    }
}

TEST(Renderer, ExactFitStretchesEachAxisOnItsOwn) {
    Renderer r(nullptr);
    r.setRasterize(false);
    // 800 x 480 design units onto a 1000 x 240 window: x by 1.25, y by 0.5, origin flipped.
    r.beginFrame({800, 480}, {1000, 240});
    Vec2 corners[4] = {{0, 0}, {800, 0}, {800, 480}, {0, 480}};
    r.drawQuad(nullptr, corners, Rect(0, 0, 1, 1), {255, 255, 255, 255});
    const auto& v = r.pendingVertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].position.x, 0);
    EXPECT_FLOAT_EQ(v[0].position.y, 240);
    EXPECT_FLOAT_EQ(v[2].position.x, 1000);
    EXPECT_FLOAT_EQ(v[2].position.y, 0);
    EXPECT_EQ(r.toPixels({400, 240}), Vec2(500, 120));
    r.endFrame();
    EXPECT_EQ(r.drawCalls(), 1);
}

TEST(RendererPixels, AdditiveBlendAddsAndOpacityCascades) {
    SmallStage stage(32, 16);
    SpriteFrameCache::get().addFramesFromFile("sheet.plist");
    stage.scene->addChild(ColorLayer::create({0, 0, 255, 255}));
    Sprite* add = Sprite::createWithFrameName("red.png");
    add->setAnchor({0, 0});
    add->setBlend(Blend::Additive);
    stage.scene->addChild(add);
    Node* half = Node::create();
    half->setOpacity(128);
    half->setPosition(16, 0);
    stage.scene->addChild(half);
    Sprite* red = Sprite::createWithFrameName("red.png");
    red->setAnchor({0, 0});
    half->addChild(red);
    SDL_Surface* s = stage.driver->renderFrame();
    ASSERT_NE(s, nullptr);
    Color4 magenta = pixelAt(s, 8, 8), mixed = pixelAt(s, 24, 8);
    EXPECT_EQ(magenta.r, 255);
    EXPECT_EQ(magenta.g, 0);
    EXPECT_EQ(magenta.b, 255);
    EXPECT_NEAR(mixed.r, 128, 2);
    EXPECT_NEAR(mixed.b, 127, 2);
}

// The layout res/widgets.csb (a colour layer, sprites from a frame and a whole image, a JPEG
// and a stretched image view, a button, a digit-atlas label, a half-transparent group with a
// hidden child) rendered headless at 160 x 96 is compared with a reference picture.
// Tolerance: a channel may differ by up to 8 levels; at most 0.5 % of the pixels may differ
// by more (the software rasteriser is exact here, the slack only covers edge sampling).
// Set FRUIT_WRITE_REFERENCE to a folder to write the picture there after changing the look.
TEST(RendererPixels, WidgetsLayoutMatchesTheReferencePicture) {
    SmallStage stage(160, 96);
    SpriteFrameCache::get().addFramesFromFile("sheet.plist");
    LogCapture log;
    Node* root = loadLayout("res/widgets.csb");
    ASSERT_NE(root, nullptr);
    stage.scene->addChild(root);
    stage.driver->step();
    SDL_Surface* frame = stage.driver->renderFrame();
    ASSERT_NE(frame, nullptr);
    if (const char* dir = std::getenv("FRUIT_WRITE_REFERENCE")) {
        ASSERT_EQ(IMG_SavePNG(frame, (std::string(dir) + "/widgets_ref.png").c_str()), 0);
    }
    SDL_Surface* loaded = IMG_Load((testing_support::mediaFixtures() + "/widgets_ref.png").c_str());
    ASSERT_NE(loaded, nullptr) << "reference picture missing";
    SDL_Surface* ref = SDL_ConvertSurfaceFormat(loaded, frame->format->format, 0);
    SDL_FreeSurface(loaded);
    ASSERT_EQ(ref->w, frame->w);
    ASSERT_EQ(ref->h, frame->h);
    int off = 0;
    for (int y = 0; y < ref->h; ++y) {
        for (int x = 0; x < ref->w; ++x) {
            Color4 a = pixelAt(frame, x, y), b = pixelAt(ref, x, y);
            int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            if (d > 8) ++off;
        }
    }
    SDL_FreeSurface(ref);
    EXPECT_LE(off, 160 * 96 / 200) << off << " pixels differ";
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

// Every widget kind of a layout shows in a headless frame (the picture is left in the
// temporary folder for a look: fruit_all_kinds.png).
TEST(RendererPixels, EveryLayoutKindShowsInAHeadlessFrame) {
    SmallStage stage(800, 480);
    SpriteFrameCache::get().addFramesFromFile("sheet.plist");
    Node* root = loadLayout("res/all_kinds.csb");
    ASSERT_NE(root, nullptr);
    stage.scene->addChild(root);
    stage.driver->step();
    SDL_Surface* frame = stage.driver->renderFrame();
    ASSERT_NE(frame, nullptr);
    std::string out = (std::filesystem::temp_directory_path() / "fruit_all_kinds.png").string();
    EXPECT_TRUE(stage.driver->saveScreenshot(out));
    // The backdrop: (20, 40, 80) at opacity 200 over black.
    const Color4 back = pixelAt(frame, 700, 50);
    EXPECT_NEAR(back.b, 80 * 200 / 255, 2);
    auto differsFromBackdrop = [&](Vec2 design) {
        Color4 c = pixelAt(frame, int(design.x), 479 - int(design.y));
        return std::abs(c.r - back.r) + std::abs(c.g - back.g) + std::abs(c.b - back.b) > 30;
    };
    EXPECT_TRUE(differsFromBackdrop({100, 100}));  // sprite
    EXPECT_TRUE(differsFromBackdrop({200, 100}));  // image view
    EXPECT_TRUE(differsFromBackdrop({290, 100}));  // stretched image view
    EXPECT_TRUE(differsFromBackdrop({285, 200}));  // button, left of its title
    EXPECT_TRUE(differsFromBackdrop({397, 296}));  // atlas label ('3' bar, bottom of the cell)
    EXPECT_FALSE(differsFromBackdrop({10, 20}));   // the hidden plain node has nothing to draw
    // The text: some pixels of its box are lit.
    int lit = 0;
    for (int y = 390; y < 410; ++y) {
        for (int x = 370; x < 430; ++x) lit += differsFromBackdrop({float(x), float(y)});
    }
    EXPECT_GT(lit, 40);
}

// With skipping on, a frame that would draw what the last sent frame drew is not sent, and
// any difference that can change a pixel sends the next one.
TEST(Renderer, AnUnchangedFrameIsSkippedAndAnyChangeIsSent) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(sdl, nullptr);
    SDL_Texture* texA = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
    SDL_Texture* texB = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
    Renderer r(sdl);
    r.setSkipUnchanged(true);

    // The frame every case starts from, and what each case changes in it.
    struct Look {
        Size output{64, 32};
        Color4 clear{0, 0, 0, 255};
        SDL_Texture* texture = nullptr;
        Vec2 at{10, 10};
        Color4 color{255, 255, 255, 255};
        Blend blend = Blend::Normal;
    };
    auto draw = [&](const Look& l) {
        r.beginFrame({64, 32}, l.output, l.clear);
        Vec2 corners[4] = {l.at, {l.at.x + 8, l.at.y}, {l.at.x + 8, l.at.y + 8}, {l.at.x, l.at.y + 8}};
        r.drawQuad(l.texture, corners, Rect(0, 0, 1, 1), l.color, l.blend);
        r.endFrame();
        return r.frameSent();
    };
    struct Case {
        const char* what;
        std::function<void(Look&)> change;
    } cases[] = {
        {"a vertex moved by a fraction of a unit", [](Look& l) { l.at.x += 0.01f; }},
        {"a colour", [](Look& l) { l.color.g = 254; }},
        {"the texture", [&](Look& l) { l.texture = texB; }},
        {"the blend mode", [](Look& l) { l.blend = Blend::Additive; }},
        {"the output size",
         [](Look& l) {
             l.output = {128, 32};
         }},
        {"the clear colour", [](Look& l) { l.clear.b = 1; }},
        {"a texture made or destroyed", [](Look&) { Renderer::noteTextureChange(); }},
        {"the picture lost", [&](Look&) { r.invalidate(); }},
    };
    for (const Case& c : cases) {
        Look base;
        base.texture = texA;
        draw(base);
        EXPECT_FALSE(draw(base)) << c.what << ": the same frame again is skipped";
        Look changed = base;
        c.change(changed);
        EXPECT_TRUE(draw(changed)) << c.what;
        EXPECT_FALSE(draw(changed)) << c.what << ": and then it is the frame on screen";
    }
    // Rasterising off: nothing is sent, and the next rasterised frame is.
    r.setRasterize(false);
    EXPECT_FALSE(draw(Look{}));
    r.setRasterize(true);
    EXPECT_TRUE(draw(Look{}));
    // Skipping off: every frame is sent.
    r.setSkipUnchanged(false);
    EXPECT_TRUE(draw(Look{}));
    EXPECT_TRUE(draw(Look{}));

    SDL_DestroyTexture(texA);
    SDL_DestroyTexture(texB);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(target);
}

// Opaque pictures (a JPEG, a PNG whose alpha is 255 everywhere) and solid colour fills go
// out without blending where their vertex alpha is 255; everything else blends. The result
// must not change by a single level of any channel (tolerance 0), against a reference
// picture drawn with blending everywhere (opaque_ref.png, 64 x 32) and against the same
// frame drawn here with blending everywhere. FRUIT_WRITE_REFERENCE writes it anew.
TEST(RendererPixels, OpaquePicturesWithoutBlendingGiveTheSamePixels) {
    SmallStage stage(64, 32);
    Node* photo = Sprite::createWithImage("photo.jpg");     // 16 x 16, no alpha channel
    Sprite* solid = Sprite::createWithImage("opaque.png");  // 16 x 16, alpha 255 everywhere
    Sprite* tinted = Sprite::createWithImage("opaque.png");
    tinted->setTint({255, 128, 0});
    Sprite* faded = Sprite::createWithImage("opaque.png");  // vertex alpha 128: must blend
    faded->setOpacity(128);
    Sprite* dot = Sprite::createWithImage("dot.png");  // transparent edges: must blend
    ColorLayer* fill = ColorLayer::create({40, 160, 90, 255}, {16, 8});
    ColorLayer* veil = ColorLayer::create({255, 255, 255, 100}, {64, 6});
    photo->setScale(2.f, 1.5f);
    photo->setPosition(12, 16);
    solid->setRotation(30);
    solid->setPosition(30, 16);
    tinted->setPosition(44, 10);
    faded->setPosition(52, 22);
    dot->setPosition(30, 16);
    fill->setPosition(0, 0);
    veil->setPosition(0, 13);
    for (Node* n : std::initializer_list<Node*>{fill, photo, solid, tinted, dot, faded, veil}) stage.scene->addChild(n);
    ASSERT_NE(solid->texture(), nullptr);
    ASSERT_TRUE(solid->texture()->opaque());

    Renderer& r = stage.driver->renderer();
    auto frame = [&](bool opaqueWithoutBlending) {
        r.setOpaqueWithoutBlending(opaqueWithoutBlending);
        SDL_Surface* s = stage.driver->renderFrame();
        return SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    };
    SDL_Surface* blended = frame(false);
    EXPECT_EQ(r.opaqueDrawCalls(), 0);
    SDL_Surface* fast = frame(true);
    // The fill, the photo and the opaque picture (plain and tinted: one batch) go unblended.
    EXPECT_EQ(r.opaqueDrawCalls(), 3);
    if (const char* dir = std::getenv("FRUIT_WRITE_REFERENCE")) {
        ASSERT_EQ(IMG_SavePNG(blended, (std::string(dir) + "/opaque_ref.png").c_str()), 0);
    }
    SDL_Surface* loaded = IMG_Load((testing_support::mediaFixtures() + "/opaque_ref.png").c_str());
    ASSERT_NE(loaded, nullptr) << "reference picture missing";
    SDL_Surface* ref = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    auto differing = [](SDL_Surface* a, SDL_Surface* b) {
        int n = 0;
        for (int y = 0; y < a->h; ++y) {
            for (int x = 0; x < a->w; ++x) n += pixelAt(a, x, y) != pixelAt(b, x, y);
        }
        return n;
    };
    ASSERT_EQ(ref->w, 64);
    ASSERT_EQ(ref->h, 32);
    EXPECT_EQ(differing(fast, ref), 0);
    EXPECT_EQ(differing(blended, ref), 0);
    for (SDL_Surface* s : {blended, fast, ref}) SDL_FreeSurface(s);
}

// A frame with a tight mesh draws the picture its quad draws, rotated, mirrored, scaled,
// tinted and faded alike: the mesh leaves out only pixels that the picture does not touch.
// The picture is a disc off the centre of a wide transparent frame, and the mesh an octagon
// round it only, so a mesh mirrored the wrong way (or not scaled with the frame) would cut
// the disc. Tolerance: every pixel is within 4 levels a channel of the quad's pixel at the
// same place or at one up to 2 pixels away. The software rasteriser of the headless driver
// samples the nearest texel and works out texture coordinates and blending with other
// rounding for the mesh's triangles than for the quad (an upright quad is even copied as a
// rectangle), so a sample may land a texel (at scale 1.5, 2 pixels) away and a blended
// channel 3 levels off; a mesh that cut the disc would leave pixels that match nothing
// around them.
TEST(RendererPixels, MeshedFramesDrawThePixelsOfTheirQuads) {
    SmallStage stage(160, 96);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(picture, nullptr);
    const float cx = 22, cy = 28, radius = 13;
    for (int y = 0; y < picture->h; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(picture->pixels) + y * picture->pitch);
        for (int x = 0; x < picture->w; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            const Uint8 alpha = d > radius ? 0 : d > radius - 2 ? 120 : 255;
            row[x] = SDL_MapRGBA(picture->format, Uint8(x * 4), Uint8(200 - y * 3), Uint8(60 + x + y), alpha);
        }
    }
    RefPtr<Texture> texture(Texture::createFromSurface(&stage.driver->renderer(), picture));
    SDL_FreeSurface(picture);
    ASSERT_NE(texture.get(), nullptr);
    RefPtr<SpriteFrame> frame(SpriteFrame::create(texture.get(), Rect(0, 0, 64, 48), "disc"));
    // An octagon of inner radius 16 round the disc (a margin of 3 pixels), in shares.
    Mesh octagon;
    for (int k = 0; k < 8; ++k) {
        const float angle = float(M_PI) / 8 + float(k) * float(M_PI) / 4, r = 16 / std::cos(float(M_PI) / 8);
        octagon.points.push_back({(cx + r * std::cos(angle)) / 64, (cy + r * std::sin(angle)) / 48});
    }
    octagon.indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 7};
    frame->setMesh(octagon);
    struct Look {
        Vec2 at;
        float rotation, scaleX, scaleY;
        bool flipX, flipY;
        Color3 tint;
        uint8_t opacity;
    } looks[] = {
        {{30, 30}, 0, 1, 1, false, false, {255, 255, 255}, 255},
        {{80, 40}, 30, 1, 1, true, false, {255, 255, 255}, 255},
        {{130, 30}, -75, 0.7f, 1.3f, false, true, {255, 200, 100}, 255},
        {{50, 70}, 200, 1.5f, 1.5f, true, true, {255, 255, 255}, 160},
        {{115, 70}, 12, -1, 0.8f, false, false, {120, 255, 255}, 230},
    };
    for (const Look& l : looks) {
        Sprite* s = Sprite::createWithFrame(frame.get());
        s->setPosition(l.at);
        s->setRotation(l.rotation);
        s->setScale(l.scaleX, l.scaleY);
        s->setFlipX(l.flipX);
        s->setFlipY(l.flipY);
        s->setTint(l.tint);
        s->setOpacity(l.opacity);
        stage.scene->addChild(s);
    }
    Renderer& r = stage.driver->renderer();
    auto draw = [&](bool meshes) {
        r.setMeshes(meshes);
        SDL_Surface* s = SDL_ConvertSurfaceFormat(stage.driver->renderFrame(), SDL_PIXELFORMAT_ARGB8888, 0);
        EXPECT_EQ(r.meshesDrawn(), meshes ? 5 : 0);
        EXPECT_EQ(r.quadsDrawn(), 5);
        return s;
    };
    SDL_Surface* quads = draw(false);
    SDL_Surface* meshed = draw(true);
    auto gap = [](Color4 a, Color4 b) {
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    };
    int off = 0, lit = 0;
    for (int y = 0; y < quads->h; ++y) {
        for (int x = 0; x < quads->w; ++x) {
            const Color4 m = pixelAt(meshed, x, y);
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; ++dy) {
                for (int dx = -2; dx <= 2 && !near; ++dx) {
                    const int qx = std::clamp(x + dx, 0, quads->w - 1), qy = std::clamp(y + dy, 0, quads->h - 1);
                    near = gap(m, pixelAt(quads, qx, qy)) <= 4;
                }
            }
            off += !near;
            const Color4 q = pixelAt(quads, x, y);
            lit += q.r + q.g + q.b > 0;
        }
    }
    EXPECT_GT(lit, 2000);  // the discs are drawn
    EXPECT_EQ(off, 0) << off << " pixels match no pixel of the quads' picture around them";
    SDL_FreeSurface(quads);
    SDL_FreeSurface(meshed);
}
