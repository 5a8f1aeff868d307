/*
 * Checks the PNG and JPEG decoding in three ways: pixels against SDL_image, quick refusal of
 * damaged or mismatched files, and sizes read without a full decode. The first test calls
 * image::load on files from disk, the second goes through TextureCache with files written to a
 * temporary asset root, and the third feeds image::loadSize from memory. Since a decoder may loop
 * without end, the second test first runs its loads in a child process, and only then repeats them
 * in its own process to inspect logs and stderr.
 */
#include "engine/image_file.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/texture.h"
#include "support/media_stage.h"

using namespace eng;
using testing_support::LogCapture;
using testing_support::MediaStage;
namespace fs = std::filesystem;

namespace {

// Lets a unique_ptr release surfaces through SDL_FreeSurface, which they need instead of delete;
// an early return from a failed ASSERT then frees them too.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Picture = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Takes ownership of `s` and frees it after the conversion. Both decoders' results end up in one
// layout of four bytes per pixel, so they can be compared bytewise. A null surface gives an empty
// Picture.
Picture rgba(SDL_Surface* s) {
    Picture p(s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0) : nullptr);
    SDL_FreeSurface(s);
    return p;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// True when `body` returns within `seconds` in a child process: a decoder that spins shows
// up as a failure instead of a test that never ends.
bool finishesWithin(unsigned seconds, const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(seconds);
        // When the alarm fires first, SIGALRM ends the child. Leaving through _exit keeps the
        // child from running the parent's exit handlers or flushing its copied stdio buffers.
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal, be it the alarm or a crash, has not exited normally, so it
    // counts as a failure as well.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The decoder gives the pixels the previous one gave, for every picture the game ships.
TEST(ImageFile, ShippedPicturesDecodeToThePixelsTheyHold) {
    std::vector<fs::path> files;
    for (const std::string& root : {std::string(FRUIT_ASSET_ROOT), testing_support::mediaFixtures()}) {
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            // These fixtures are damaged on purpose, so there are no reference pixels for them.
            if (e.path().parent_path().filename() == "bad_images" || e.path().filename() == "broken.png") continue;
            if (image::formatOf(e.path().string()) != image::Format::Unknown) files.push_back(e.path());
        }
    }
    // Without this floor, a nearly empty asset root would let the loop below pass having compared
    // next to nothing.
    ASSERT_GT(files.size(), 100u) << "the asset root is not built";
    for (const fs::path& f : files) {
        std::string error;
        Picture ours = rgba(image::load(SDL_RWFromFile(f.string().c_str(), "rb"), f.string(), error));
        Picture reference = rgba(IMG_Load(f.string().c_str()));
        ASSERT_TRUE(ours) << f << ": " << error;
        ASSERT_TRUE(reference) << f;
        ASSERT_EQ(ours->w, reference->w) << f;
        ASSERT_EQ(ours->h, reference->h) << f;
        for (int y = 0; y < ours->h; ++y) {
            // Rows are compared one at a time because the two surfaces may have different pitches,
            // and padding bytes past the width hold nothing meaningful.
            ASSERT_EQ(std::memcmp(static_cast<uint8_t*>(ours->pixels) + y * ours->pitch,
                                  static_cast<uint8_t*>(reference->pixels) + y * reference->pitch, size_t(ours->w) * 4),
                      0)
                << f << " row " << y;
        }
    }
}

// Damaged files, files too large to be pictures of the game and files of another format
// fail at once with one log line each, and nothing is printed besides.
TEST(ImageFile, DamagedRefusedAndForeignFilesFailFastWithOneLogLine) {
    MediaStage stage;
    const fs::path bad = fs::path(testing_support::mediaFixtures()) / "bad_images";
    const fs::path dir = fs::temp_directory_path() / ("fruit-images-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string why;
    };
    std::vector<Case> cases;
    // A picture as the content tools write it (a bKGD chunk after the header), cut short or
    // with one bit flipped in the bKGD length: each once made the old decoder spin for ever.
    const std::vector<uint8_t> sound = bytesOf(bad / "with_bkgd.png");
    // The signature (8 bytes) and the IHDR chunk (25) put the next chunk at offset 33: its length
    // at 33 to 36, its type at 37 to 40. A cut at 41 therefore keeps no chunk data, 43 keeps two
    // bytes and 45 four.
    for (size_t cut : {41, 43, 45}) {
        cases.push_back(
            {"cut" + std::to_string(cut) + ".png", {sound.begin(), sound.begin() + long(cut)}, "damaged PNG"});
    }
    for (int bit = 0; bit < 8; ++bit) {
        std::vector<uint8_t> flipped = sound;
        // Byte 34 is the second highest of the big-endian length, so setting bit 0 adds 65536 to
        // it and bit 7 adds 8388608, far past the end of the file.
        flipped[34] ^= uint8_t(1 << bit);
        cases.push_back({"flip" + std::to_string(bit) + ".png", flipped, "damaged PNG"});
    }
    cases.push_back({"past_end.png", bytesOf(bad / "bkgd_past_end.png"), "damaged PNG"});
    cases.push_back({"huge.png", bytesOf(bad / "huge.png"), "65535 x 65535 pixels, beyond the limit of 4096 x 4096"});
    cases.push_back({"huge.jpg", bytesOf(bad / "huge.jpg"), "65500 x 65500 pixels, beyond the limit"});
    cases.push_back({"other.png", bytesOf(bad / "other_format.png"), "not a PNG file"});
    // The extension decides which format is expected, so intact PNG bytes under a .jpg name are
    // refused.
    cases.push_back({"png.jpg", sound, "not a JPEG file"});
    cases.push_back({"jpeg.png", bytesOf(fs::path(testing_support::mediaFixtures()) / "photo.jpg"), "not a PNG file"});
    cases.push_back({"picture.bmp", sound, "neither a PNG nor a JPEG"});
    for (const Case& c : cases) writeBytes(dir / c.name, c.bytes);
    FileSystem::get().setAssetRoot(dir.string());

    // The child's memory is its own, so whatever its loads cache or log is gone when it ends, and
    // the loads below start afresh in this process.
    ASSERT_TRUE(finishesWithin(60, [&] {
        for (const Case& c : cases) TextureCache::get().load(c.name);
    })) << "a load did not end";
    // The decoders' own messages would go to stderr: it must stay empty.
    std::fflush(stderr);
    // Descriptor 2 itself is redirected, which also catches output that C libraries write without
    // going through the engine's log.
    const int savedStderr = ::dup(2);
    std::FILE* printed = std::tmpfile();
    ::dup2(::fileno(printed), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each file keeps the line count below per file.
        LogCapture log;
        EXPECT_EQ(TextureCache::get().load(c.name), nullptr);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.name), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.why), std::string::npos) << log.lines[0];
    }
    std::fflush(stderr);
    ::dup2(savedStderr, 2);
    ::close(savedStderr);
    // The duplicated descriptor shares its file offset with `printed`, so any write to stderr
    // would have moved this position from 0.
    EXPECT_EQ(std::ftell(printed), 0L) << "the decoders printed";
    std::fclose(printed);
    // A sound picture in the same folder still loads.
    writeBytes(dir / "sound.png", sound);
    // Shows that the preceding failures came from the files and not from the folder or the cache's
    // state.
    EXPECT_NE(TextureCache::get().load("sound.png"), nullptr);
    fs::remove_all(dir);
}

TEST(ImageFile, LoadSizeReadsTheHeaderAloneAndRefusesAsLoadDoes) {
    const fs::path fixtures = testing_support::mediaFixtures();
    const std::vector<uint8_t> photo = bytesOf(fixtures / "photo.jpg");
    // A frame header behind more metadata than one read block holds.
    std::vector<uint8_t> padded(photo.begin(), photo.begin() + 2);
    // The segments go between the two-byte start marker and the rest of the photo. The stated
    // length 65535 counts its own two bytes, leaving 65533 of filler; with the marker each segment
    // takes 65537 bytes, so three push the frame header back by 196611.
    for (int segment = 0; segment < 3; ++segment) {
        const std::vector<uint8_t> app{0xFF, 0xEF, 0xFF, 0xFF};  // APP15, 65535 bytes
        padded.insert(padded.end(), app.begin(), app.end());
        padded.resize(padded.size() + 65533, 0x20);
    }
    padded.insert(padded.end(), photo.begin() + 2, photo.end());
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        int width, height;  // 0: refused, for `why`
        std::string why;
    };
    const std::vector<Case> cases{
        {"sheet.png", bytesOf(fixtures / "sheet.png"), 64, 16, ""},
        {"photo.jpg", photo, 16, 16, ""},
        {"padded.jpeg", padded, 16, 16, ""},
        {"huge.png", bytesOf(fixtures / "bad_images" / "huge.png"), 0, 0, "beyond the limit of 4096 x 4096"},
        {"jpeg.png", photo, 0, 0, "not a PNG file"},
        {"short.jpg", {0xFF}, 0, 0, "not a JPEG file"},
        {"photo.bmp", photo, 0, 0, "neither a PNG nor a JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int w = 0, h = 0;
        std::string error;
        const bool ok = image::loadSize(SDL_RWFromConstMem(c.bytes.data(), int(c.bytes.size())), c.name, w, h, error);
        // A width of 0 in the table marks a refusal, so the expected result follows from it.
        EXPECT_EQ(ok, c.width > 0) << error;
        if (ok) {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        } else {
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
        }
    }
    int w = 0, h = 0;
    std::string error;
    // A null stream, as SDL_RWFromFile returns for a file it cannot open, must give an error and
    // not a crash.
    EXPECT_FALSE(image::loadSize(nullptr, "gone.png", w, h, error));
    EXPECT_NE(error.find("cannot open it"), std::string::npos) << error;
}
