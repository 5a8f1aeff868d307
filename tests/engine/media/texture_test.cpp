#include "engine/texture.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/director.h"
#include "engine/files.h"
#include "engine/renderer.h"
#include "engine/sprite_frames.h"
#include "support/media_stage.h"

using namespace eng;
using testing_support::LogCapture;
using testing_support::MediaStage;

TEST(TextureCache, LoadsPngAndJpegOnceByResolvedFile) {
    MediaStage stage;
    Texture* png = TextureCache::get().load("sheet.png");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->width(), 64);
    EXPECT_EQ(png->height(), 16);
    Texture* jpg = TextureCache::get().load("photo.jpg");
    ASSERT_NE(jpg, nullptr);
    EXPECT_EQ(jpg->size(), Size(16, 16));
    // Two names that find the same file (through a search folder and through the root) share it.
    FileSystem::get().setSearchPaths({"pics"});
    Texture* viaFolder = TextureCache::get().load("dot2.png");
    ASSERT_NE(viaFolder, nullptr);
    EXPECT_EQ(TextureCache::get().load("pics/dot2.png"), viaFolder);
    EXPECT_EQ(TextureCache::get().load("sheet.png"), png);
    EXPECT_EQ(TextureCache::get().size(), 3u);
    EXPECT_EQ(TextureCache::get().find("photo.jpg"), jpg);
}

TEST(TextureCache, MissingOrUndecodableImageIsLoggedAndGivesNoTexture) {
    MediaStage stage;
    LogCapture log;
    EXPECT_EQ(TextureCache::get().load("nowhere.png"), nullptr);
    EXPECT_TRUE(log.contains("image not found: nowhere.png"));
    EXPECT_EQ(TextureCache::get().load("broken.png"), nullptr);
    EXPECT_TRUE(log.contains("cannot decode"));
    EXPECT_EQ(TextureCache::get().size(), 0u);
}

TEST(TextureCache, AsyncLoadsCompleteOnTheLoopThreadInRequestOrder) {
    MediaStage stage;
    LogCapture log;
    std::vector<std::string> order;
    std::vector<Texture*> got;
    auto track = [&](const char* what) {
        return [&, what](Texture* t) {
            order.push_back(what);
            got.push_back(t);
        };
    };
    TextureCache::get().loadAsync("sheet.png", track("sheet"));
    TextureCache::get().loadAsync("missing.png", track("missing"));
    TextureCache::get().loadAsync("broken.png", track("broken"));
    TextureCache::get().loadAsync("photo.jpg", track("photo"));
    TextureCache::get().loadAsync("sheet.png", track("sheet again"));
    EXPECT_EQ(TextureCache::get().pending(), 5u);
    // Nothing completes off the loop thread: the worker only decodes.
    TextureCache::get().waitForDecodes();
    EXPECT_TRUE(order.empty());

    stage.step();  // the director runs finished completions at the start of its step
    ASSERT_EQ(order, (std::vector<std::string>{"sheet", "missing", "broken", "photo", "sheet again"}));
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0]->width(), 64);
    EXPECT_EQ(got[1], nullptr);
    EXPECT_EQ(got[2], nullptr);
    ASSERT_NE(got[3], nullptr);
    EXPECT_EQ(got[4], got[0]);
    EXPECT_TRUE(log.contains("image not found: missing.png"));
    EXPECT_TRUE(log.contains("cannot decode"));
    EXPECT_EQ(TextureCache::get().pending(), 0u);
    EXPECT_EQ(TextureCache::get().find("sheet.png"), got[0]);
}

TEST(TextureCache, CachedFileStillCompletesAtTheNextStep) {
    MediaStage stage;
    Texture* t = TextureCache::get().load("dot.png");
    Texture* seen = nullptr;
    int calls = 0;
    TextureCache::get().loadAsync("dot.png", [&](Texture* x) {
        seen = x;
        ++calls;
    });
    EXPECT_EQ(calls, 0);
    stage.step();
    stage.step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, t);
}

TEST(Texture, ReleasingTheRendererEmptiesTexturesAndTheCacheForgetsThem) {
    MediaStage stage;
    RefPtr<Texture> kept = TextureCache::get().load("dot.png");
    ASSERT_TRUE(kept && kept->sdl());
    ASSERT_EQ(SpriteFrameCache::get().addFramesFromFile("sheet.plist"), 4);
    SDL_Renderer* sdl = Director::get().renderer()->sdl();
    Texture::releaseRenderer(sdl);
    EXPECT_EQ(kept->sdl(), nullptr);
    EXPECT_EQ(kept->width(), 8);  // keeps its size, draws nothing
    EXPECT_EQ(TextureCache::get().size(), 0u);
    // Frames of the gone renderer would draw nothing for ever: the sheet must be loaded anew.
    EXPECT_EQ(SpriteFrameCache::get().size(), 0u);
    // A fresh load makes a new, working texture.
    Texture* again = TextureCache::get().load("dot.png");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, kept.get());
    EXPECT_NE(again->sdl(), nullptr);
}

// Opacity is decided once, from the pixels: only a surface whose every pixel ends up with
// alpha 255 in the texture is opaque.
TEST(Texture, OpaqueOnlyWhenEveryPixelHasFullAlpha) {
    auto rgba = [](Uint8 lastAlpha) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 5, 3, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 20, 30, 255));
        SDL_Rect last{4, 2, 1, 1};
        SDL_FillRect(s, &last, SDL_MapRGBA(s->format, 10, 20, 30, lastAlpha));
        return s;
    };
    auto indexed = [](Uint8 alpha) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 8, SDL_PIXELFORMAT_INDEX8);
        SDL_Color colors[2] = {{0, 0, 0, 255}, {255, 0, 0, alpha}};
        SDL_SetPaletteColors(s->format->palette, colors, 0, 2);
        return s;
    };
    struct Case {
        const char* what;
        SDL_Surface* surface;
        bool opaque;
    } cases[] = {
        {"no alpha channel", SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 24, SDL_PIXELFORMAT_RGB24), true},
        {"alpha 255 everywhere", rgba(255), true},
        {"one pixel at 254", rgba(254), false},
        {"a colour key", SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 24, SDL_PIXELFORMAT_RGB24), false},
        {"a surface alpha below 255", rgba(255), false},
        {"a palette of opaque colours", indexed(255), true},
        {"a palette with a see-through colour", indexed(0), false},
        {"an alpha layout of 16 bits", SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 16, SDL_PIXELFORMAT_ARGB4444), false},
    };
    SDL_SetColorKey(cases[3].surface, SDL_TRUE, 0);
    SDL_SetSurfaceAlphaMod(cases[4].surface, 200);
    for (const Case& c : cases) {
        EXPECT_EQ(Texture::surfaceIsOpaque(c.surface), c.opaque) << c.what;
        SDL_FreeSurface(c.surface);
    }

    // As loaded: a JPEG is opaque, a picture with see-through edges is not; the SDL texture
    // carries the mark the renderer reads.
    MediaStage stage;
    Texture* jpg = TextureCache::get().load("photo.jpg");
    Texture* dot = TextureCache::get().load("dot.png");
    ASSERT_NE(jpg, nullptr);
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(jpg->opaque());
    EXPECT_TRUE(Renderer::isOpaque(jpg->sdl()));
    EXPECT_FALSE(dot->opaque());
    EXPECT_FALSE(Renderer::isOpaque(dot->sdl()));
}

// Preloads decode on the worker and become textures a few per step, after the requests
// made before them; a load() that comes first takes a finished decode over instead of
// decoding again.
TEST(TextureCache, PreloadsArriveWithinTheBudgetAndFeedLoad) {
    MediaStage stage;
    LogCapture log;
    struct Restore {
        ~Restore() {
            TextureCache::get().setCompletionBudget(0);
            TextureCache::get().setPreloadEnabled(true);
        }
    } restore;
    TextureCache& cache = TextureCache::get();
    cache.setCompletionBudget(1e-9);  // one request a step
    Texture* sheet = nullptr;
    cache.loadAsync("sheet.png", [&](Texture* t) { sheet = t; });
    cache.preload({"dot.png", "photo.jpg", "gradient.png", "missing.png", "dot.png", "sheet.png"});
    EXPECT_TRUE(log.contains("image to preload not found: missing.png"));
    EXPECT_EQ(cache.pending(), 4u) << "the sheet, then dot, photo and gradient once each";
    cache.waitForDecodes();

    EXPECT_EQ(cache.runCompletions(), 1);
    EXPECT_NE(sheet, nullptr);
    EXPECT_EQ(cache.runCompletions(), 1);
    EXPECT_NE(cache.find("dot.png"), nullptr);
    EXPECT_EQ(cache.find("photo.jpg"), nullptr);

    const size_t decoded = cache.decodedOnDemand();
    Texture* photo = cache.load("photo.jpg");
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->opaque());
    EXPECT_EQ(cache.decodedOnDemand(), decoded) << "the preload's decode was used";
    EXPECT_EQ(cache.runCompletions(), 1);  // the photo's preload finds it cached
    EXPECT_EQ(cache.find("photo.jpg"), photo);

    cache.setCompletionBudget(0);  // no limit: the rest at once
    EXPECT_EQ(cache.runCompletions(), 1);
    EXPECT_NE(cache.find("gradient.png"), nullptr);
    EXPECT_EQ(cache.pending(), 0u);

    // Pictures nobody preloaded decode when first loaded; with preloading off nothing queues.
    cache.setPreloadEnabled(false);
    cache.preload({"button_normal.png"});
    EXPECT_EQ(cache.pending(), 0u);
    ASSERT_NE(cache.load("button_normal.png"), nullptr);
    EXPECT_EQ(cache.decodedOnDemand(), decoded + 1);
}

// A scene replacing another takes the pictures only the old one showed out of memory: what
// a node, a frame or anything else holds stays, and so do the pictures the new scene asked
// to preload, until the replace after it.
TEST(TextureCache, ASceneReplaceDropsTheTexturesNothingHolds) {
    MediaStage stage;
    TextureCache& cache = TextureCache::get();
    Texture* photo = cache.load("photo.jpg");
    RefPtr<Texture> held(cache.load("dot.png"));
    SpriteFrameCache::get().addFrame("whole", SpriteFrame::create(cache.load("sheet.png")));
    ASSERT_TRUE(photo && held && cache.find("sheet.png"));
    const size_t live = Texture::liveCount(), bytes = Texture::liveBytes();
    cache.preload({"gradient.png", "dot.png"});  // the next screen's
    cache.finishAll();
    ASSERT_NE(cache.find("gradient.png"), nullptr);

    Director::get().replaceScene(Scene::create());
    stage.step();
    EXPECT_EQ(cache.find("photo.jpg"), nullptr);
    EXPECT_EQ(cache.find("dot.png"), held.get());
    EXPECT_NE(cache.find("sheet.png"), nullptr) << "a frame holds it";
    EXPECT_NE(cache.find("gradient.png"), nullptr) << "preloaded for the new scene";
    EXPECT_EQ(Texture::liveCount(), live) << "the photo is gone, the gradient came";
    EXPECT_EQ(Texture::liveBytes(),
              bytes - 16 * 16 * 4 +
                  size_t(cache.find("gradient.png")->width()) * size_t(cache.find("gradient.png")->height()) * 4);

    // Nothing asked for the gradient since: the next replace drops it; the held ones stay.
    Director::get().replaceScene(Scene::create());
    stage.step();
    EXPECT_EQ(cache.find("gradient.png"), nullptr);
    EXPECT_EQ(cache.find("dot.png"), held.get());
    EXPECT_NE(cache.find("sheet.png"), nullptr);
    const size_t decoded = cache.decodedOnDemand();
    EXPECT_NE(cache.load("photo.jpg"), nullptr);
    EXPECT_EQ(cache.decodedOnDemand(), decoded + 1) << "decoded again";
}

// A render device reset keeps the SDL renderer but loses every texture on it: each kind is
// made anew on the same renderer, with the same size and pixels, and a texture whose file
// changed size meanwhile is left empty rather than drawn wrong.
TEST(Texture, ARenderDeviceResetMakesEveryKindAgainOnTheSameRenderer) {
    MediaStage stage;
    Renderer& r = stage.driver->renderer();
    RefPtr<Texture> file(TextureCache::get().load("gradient.png"));
    ASSERT_TRUE(file);
    RefPtr<Texture> region(Texture::createRegion(file.get(), Rect(2, 2, 4, 4)));
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 200, 30, 255));
    RefPtr<Texture> made(Texture::createFromSurface(&r, s));
    SDL_FreeSurface(s);
    ASSERT_TRUE(region && made);
    auto pixel = [&](Texture* t) {
        Uint32 p = 0;
        SDL_Renderer* sdl = r.sdl();
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        const SDL_Rect dst{0, 0, 1, 1};
        SDL_RenderCopy(sdl, t->sdl(), nullptr, &dst);
        SDL_RenderReadPixels(sdl, &dst, SDL_PIXELFORMAT_RGBA32, &p, 4);
        return p;
    };
    const Uint32 filePixel = pixel(file.get()), madePixel = pixel(made.get());

    EXPECT_GE(Texture::recreateAll(r, r.sdl()), 3);
    ASSERT_NE(file->sdl(), nullptr);
    EXPECT_EQ(region->sdl(), file->sdl()) << "the region draws its sheet's new texture";
    EXPECT_EQ(made->size(), Size(3, 2));
    EXPECT_EQ(pixel(file.get()), filePixel);
    EXPECT_EQ(pixel(made.get()), madePixel);

    // A picture of another size under the same name cannot stand in for the old one.
    LogCapture log;
    FileSystem::get().setSource(
        eng::memorySource({{"gradient.png", FileSystem::get().readAll("digits.png")}}, FileSystem::get().assetRoot()));
    Texture::recreateAll(r, r.sdl());
    EXPECT_EQ(file->sdl(), nullptr);
    EXPECT_EQ(region->sdl(), nullptr);
    EXPECT_TRUE(log.contains("left empty"));
    EXPECT_NE(made->sdl(), nullptr);
}

// The level report's mode: every way of loading gives the picture's size with nothing in it,
// and switching pixels back on forgets those pictures, so that the next load decodes.
TEST(TextureCache, WithPixelsOffPicturesHaveTheirSizesAndFramesButNoPixels) {
    MediaStage stage;  // switches pixels back on at its end, whatever happens here
    Renderer& r = stage.driver->renderer();
    auto topLeft = [&](Texture* t) {
        Uint32 p = 0;
        SDL_SetRenderDrawColor(r.sdl(), 0, 0, 0, 255);
        SDL_RenderClear(r.sdl());
        const SDL_Rect dst{0, 0, 1, 1};
        if (t) SDL_RenderCopy(r.sdl(), t->sdl(), nullptr, &dst);
        SDL_RenderReadPixels(r.sdl(), &dst, SDL_PIXELFORMAT_RGBA32, &p, 4);
        return p;
    };
    RefPtr<Texture> decoded(TextureCache::get().load("gradient.png"));
    ASSERT_TRUE(decoded && decoded->hasPixels());
    const Size gradientSize = decoded->size();
    const Uint32 gradientPixel = topLeft(decoded.get());
    ASSERT_NE(gradientPixel, topLeft(nullptr)) << "the fixture must show something";
    TextureCache::get().clear();

    TextureCache::get().setPixelsEnabled(false);
    Texture* sheet = TextureCache::get().load("sheet.png");
    Texture* photo = TextureCache::get().load("photo.jpg");
    ASSERT_TRUE(sheet && photo);
    EXPECT_EQ(sheet->size(), Size(64, 16));
    EXPECT_EQ(photo->size(), Size(16, 16));
    EXPECT_FALSE(sheet->hasPixels());
    EXPECT_FALSE(photo->hasPixels());
    ASSERT_EQ(SpriteFrameCache::get().addFramesFromFile("sheet.plist"), 4);
    SpriteFrame* white = SpriteFrameCache::get().frame("white.png");
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->texture(), sheet);
    EXPECT_EQ(white->rect(), Rect(48, 0, 8, 16));
    RefPtr<Texture> region(Texture::createRegion(sheet, Rect(16, 0, 16, 16)));
    ASSERT_TRUE(region);
    EXPECT_FALSE(region->hasPixels());
    // The worker reads sizes too, for completions and preloads alike.
    RefPtr<Texture> async;  // held, so that the load after the switch cannot be it
    TextureCache::get().loadAsync("gradient.png", [&](Texture* t) { async = t; });
    TextureCache::get().preload({"dot.png"});
    TextureCache::get().finishAll();
    ASSERT_NE(async, nullptr);
    EXPECT_EQ(async->size(), gradientSize);
    EXPECT_FALSE(async->hasPixels());
    EXPECT_EQ(topLeft(async.get()), topLeft(nullptr)) << "nothing of the file is in it";
    Texture* dot = TextureCache::get().find("dot.png");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->width(), 8);
    EXPECT_FALSE(dot->hasPixels());
    {
        LogCapture log;
        EXPECT_EQ(TextureCache::get().load("broken.png"), nullptr);
        EXPECT_TRUE(log.contains("cannot decode"));
    }

    // Frames hold their sheet: those made before are for the caller to drop.
    SpriteFrameCache::get().clear();
    TextureCache::get().setPixelsEnabled(true);
    EXPECT_EQ(TextureCache::get().find("sheet.png"), nullptr);
    EXPECT_EQ(TextureCache::get().size(), 0u);
    Texture* again = TextureCache::get().load("gradient.png");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, async.get());
    EXPECT_TRUE(again->hasPixels());
    EXPECT_EQ(topLeft(again), gradientPixel);
    ASSERT_EQ(SpriteFrameCache::get().addFramesFromFile("sheet.plist"), 4);
    EXPECT_TRUE(SpriteFrameCache::get().frame("white.png")->texture()->hasPixels());
}
