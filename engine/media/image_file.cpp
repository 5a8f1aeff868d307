/*
 * Turns PNG and JPEG bytes into SDL surfaces, or reads just the pixel size from the header. The
 * file name alone picks the format; the content must then match it. A full load collects the
 * stream in memory, checks the declared size with the header parsers, and only then starts libpng
 * or libjpeg, while a size query stops reading once the header is found. Decoder callbacks keep
 * the first complaint in a job struct and longjmp back to the setjmp in the matching decode-into
 * function, whose caller frees the decoder and any surface. Damage the libraries would merely warn
 * about fails the image.
 */
#include "engine/image_file.h"

#include <png.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace eng::image {
namespace {

// Each byte is widened before its shift, because p[0] << 24 on a plain int could overflow. Bytes
// 00 00 01 00 give 256.
uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint16_t bigEndian16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// Compares as unsigned, before the callers cast to int, so a declared PNG width of 0xFFFFFFFF is
// refused here instead of turning negative.
bool sizeFits(uint32_t w, uint32_t h, std::string& error) {
    if (w == 0 || h == 0) {
        error = "it declares no pixels";
        return false;
    }
    if (w > uint32_t(kMaxSide) || h > uint32_t(kMaxSide)) {
        error = "it declares " + std::to_string(w) + " x " + std::to_string(h) + " pixels, beyond the limit of " +
                std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- headers

bool pngSize(const uint8_t* d, size_t n, int& w, int& h, std::string& error) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The signature, then IHDR first: length 13, type, width, height.
    if (n < 24 || std::memcmp(d, kSignature, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0 ||
        bigEndian32(d + 8) != 13) {
        error = "it is not a PNG file";
        return false;
    }
    // The 24 bytes required above end exactly here: 8 of signature, 4 of length, 4 of type, then
    // width at 16 and height at 20.
    const uint32_t width = bigEndian32(d + 16), height = bigEndian32(d + 20);
    if (!sizeFits(width, height, error)) return false;
    w = int(width);
    h = int(height);
    return true;
}

// Leaves w and h untouched on failure. Too few bytes and a malformed file both give false, which
// lets loadSize call it again with more data.
bool jpegSize(const uint8_t* d, size_t n, int& w, int& h, std::string& error) {
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) {
        error = "it is not a JPEG file";
        return false;
    }
    // Walks the marker segments up to the frame header (SOFn), which holds the size.
    size_t i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xFF) break;
        const uint8_t marker = d[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // segments without a length
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) break;  // end of image or scan data before any frame
        const size_t length = bigEndian16(d + i + 2);
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // conditioning), whose payloads would be misread as a size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // A frame segment has at least 8 bytes: its length (2), precision (1), height (2),
            // width (2) and component count (1). The width's last byte is at i + 8, hence i + 9
            // within n.
            if (length < 8 || i + 9 > n) break;
            const uint32_t height = bigEndian16(d + i + 5), width = bigEndian16(d + i + 7);
            if (!sizeFits(width, height, error)) return false;
            w = int(width);
            h = int(height);
            return true;
        }
        // The length counts its own two bytes, so anything smaller is malformed.
        if (length < 2) break;
        // Adds the two marker bytes the length leaves out: a segment at 2 with length 16 puts the
        // next marker at 20.
        i += 2 + length;
    }
    error = "it has no readable JPEG frame header";
    return false;
}

// ---------------------------------------------------------------- PNG

struct PngJob {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    std::string problem;  // the first error or warning
    int warnings = 0;
    SDL_Surface* surface = nullptr;
    // Kept in the job and not as a local of pngDecodeInto, since a longjmp out of libpng would
    // skip a local vector's destructor.
    std::vector<png_bytep> rows;
};

void pngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    // A short read is an error: a reader that returned less and carried on is what once kept
    // a cut file spinning for ever.
    if (n > job->size - job->pos) png_error(png, "the file ends early");
    std::memcpy(out, job->data + job->pos, n);
    job->pos += n;
}

// Must not return to libpng, so it ends in the jump. An earlier warning keeps its place as the
// reported problem, being nearer the cause.
void pngError(png_structp png, png_const_charp message) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    if (job->problem.empty()) job->problem = message;
    png_longjmp(png, 1);
}

void pngWarning(png_structp png, png_const_charp message) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    if (job->problem.empty()) job->problem = message;
    // Decoding carries on after a warning, but decodePng rejects the result when this count is not
    // zero.
    ++job->warnings;
}

// Only `job` changes after the setjmp, so nothing of this frame is lost to the jump.
bool pngDecodeInto(png_structp png, png_infop info, PngJob& job) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, kMaxSide, kMaxSide);
    // Applies to critical and ancillary chunks alike, so a bad checksum in mere metadata also
    // fails the file.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_benign_errors(png, 0);
    png_set_read_fn(png, &job, pngRead);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
    // A tRNS chunk counts as alpha because png_set_expand below turns it into a real alpha
    // channel. This choice has to agree with the transformed row layout checked further down.
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);  // palette to RGB, small grey depths to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Has to be requested before png_read_update_info; png_read_image then runs the passes of an
    // interlaced file over the same full-size rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = alpha ? 4 : 3;
    // libpng writes this many bytes through each row pointer, so it must match the surface format:
    // 100 pixels with alpha need 400 bytes, without it 300.
    if (png_get_rowbytes(png, info) != size_t(w) * size_t(channels)) png_error(png, "unexpected pixel layout");
    job.surface = SDL_CreateRGBSurfaceWithFormat(0, int(w), int(h), channels * 8,
                                                 alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
    if (!job.surface) png_error(png, "out of memory");
    job.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) {
        // Steps by pitch, not by width times channels, because SDL pads rows to four bytes: 5 RGB
        // pixels take 15 bytes but a pitch of 16.
        job.rows[y] = static_cast<png_bytep>(job.surface->pixels) + size_t(y) * size_t(job.surface->pitch);
    }
    png_read_image(png, job.rows.data());
    // Reads the chunks after the pixels too, so a file cut or damaged behind its image data still
    // fails.
    png_read_end(png, nullptr);
    return true;
}

SDL_Surface* decodePng(const uint8_t* data, size_t size, std::string& error) {
    PngJob job;
    job.data = data;
    job.size = size;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info && pngDecodeInto(png, info, job) && job.warnings == 0;
    // Runs on success and failure alike, and accepts the null pointers left when creation failed.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        // The surface may be null or partly filled, depending on how far decoding got;
        // SDL_FreeSurface ignores null.
        SDL_FreeSurface(job.surface);
        error = "damaged PNG (" + (job.problem.empty() ? std::string("out of memory") : job.problem) + ")";
        return nullptr;
    }
    return job.surface;
}

// ---------------------------------------------------------------- JPEG

struct JpegJob {
    // Has to stay the first member: the callbacks get the job back by casting cinfo.err to it.
    jpeg_error_mgr err{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump;
    char problem[JMSG_LENGTH_MAX] = "";
    SDL_Surface* surface = nullptr;
};

// Serves as libjpeg's error_exit, which must not return, and is also called by jpegMessage for
// warnings.
[[noreturn]] void jpegFail(j_common_ptr c) {
    auto* job = reinterpret_cast<JpegJob*>(c->err);  // err is the first member
    if (!job->problem[0]) (*c->err->format_message)(c, job->problem);
    std::longjmp(job->jump, 1);
}

void jpegMessage(j_common_ptr c, int level) {
    // A warning (level -1) means corrupt data that the decoder would paper over.
    if (level < 0) jpegFail(c);
}

// libjpeg calls this while it works. Each scan of a progressive file can cover the whole image, so
// even a small file with very many scans would take long; the limit ends it.
void jpegProgress(j_common_ptr c) {
    auto* d = reinterpret_cast<j_decompress_ptr>(c);
    if (d->input_scan_number > kMaxScans) {
        auto* job = reinterpret_cast<JpegJob*>(c->err);
        std::snprintf(job->problem, sizeof job->problem, "more than %d scans", kMaxScans);
        std::longjmp(job->jump, 1);
    }
}

bool jpegDecodeInto(jpeg_decompress_struct& cinfo, JpegJob& job, const uint8_t* data, size_t size) {
    // Set before jpeg_create_decompress, since that call can already fail through jpegFail.
    if (setjmp(job.jump)) return false;
    jpeg_create_decompress(&cinfo);
    // Assigned after creation, which clears the struct apart from a few fields such as err.
    cinfo.progress = &job.progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // jpegSize found its size by its own marker walk; this checks the one libjpeg will actually
    // allocate and decode by.
    if (cinfo.image_width > unsigned(kMaxSide) || cinfo.image_height > unsigned(kMaxSide)) {
        std::snprintf(job.problem, sizeof job.problem, "beyond %d x %d pixels", kMaxSide, kMaxSide);
        return false;
    }
    // Belongs between the two calls: jpeg_read_header sets a default colour space, and
    // jpeg_start_decompress fixes the output by it.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) {
        std::snprintf(job.problem, sizeof job.problem, "%d colour components", cinfo.output_components);
        return false;
    }
    job.surface =
        SDL_CreateRGBSurfaceWithFormat(0, int(cinfo.output_width), int(cinfo.output_height), 24, SDL_PIXELFORMAT_RGB24);
    if (!job.surface) {
        std::snprintf(job.problem, sizeof job.problem, "out of memory");
        return false;
    }
    // jpeg_read_scanlines advances output_scanline itself. When the data runs out, libjpeg's
    // memory source raises a warning, so a cut file leaves through jpegMessage.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row =
            static_cast<JSAMPROW>(job.surface->pixels) + size_t(cinfo.output_scanline) * size_t(job.surface->pitch);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

SDL_Surface* decodeJpeg(const uint8_t* data, size_t size, std::string& error) {
    JpegJob job;
    // Zeroed so that jpeg_destroy_decompress finds no memory manager to release if creation failed
    // early.
    jpeg_decompress_struct cinfo{};
    cinfo.err = jpeg_std_error(&job.err);
    job.err.error_exit = jpegFail;
    job.err.emit_message = jpegMessage;
    job.err.output_message = [](j_common_ptr) {};
    job.progress.progress_monitor = jpegProgress;
    bool ok = jpegDecodeInto(cinfo, job, data, size);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        SDL_FreeSurface(job.surface);
        error = std::string("damaged JPEG (") + job.problem + ")";
        return nullptr;
    }
    return job.surface;
}

// Only `s` is lowered, and only A to Z, so `tail` must be given in lower case: "A.PNG" ends with
// ".png".
bool endsWith(std::string_view s, std::string_view tail) {
    if (s.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = s[s.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

}  // namespace

Format formatOf(std::string_view name) {
    if (endsWith(name, ".png")) return Format::Png;
    if (endsWith(name, ".jpg") || endsWith(name, ".jpeg")) return Format::Jpeg;
    return Format::Unknown;
}

bool readSize(const uint8_t* data, size_t size, Format format, int& width, int& height, std::string& error) {
    switch (format) {
        case Format::Png:
            return pngSize(data, size, width, height, error);
        case Format::Jpeg:
            return jpegSize(data, size, width, height, error);
        case Format::Unknown:
            break;
    }
    error = "it is neither a PNG nor a JPEG file by its name";
    return false;
}

SDL_Surface* decode(const uint8_t* data, size_t size, Format format, std::string& error) {
    int w = 0, h = 0;
    // Refuses an oversized image before a decoder allocates for it. Unknown fails here too, which
    // leaves only Png and Jpeg for the choice below.
    if (!readSize(data, size, format, w, h, error)) return nullptr;
    return format == Format::Png ? decodePng(data, size, error) : decodeJpeg(data, size, error);
}

namespace {

// The format `name` says, with `rw` checked: Unknown (and `rw` closed, the reason in `error`)
// when there is nothing to read.
Format openedFormat(SDL_RWops* rw, std::string_view name, std::string& error) {
    const Format format = formatOf(name);
    if (format == Format::Unknown) {
        if (rw) SDL_RWclose(rw);
        error = "it is neither a PNG nor a JPEG file by its name";
    } else if (!rw) {
        error = std::string("cannot open it: ") + SDL_GetError();
        return Format::Unknown;
    }
    return format;
}

// Appends the next block of `rw` to `bytes`; false at its end. Read in blocks: the size a
// stream reports is not trusted to allocate by.
bool readBlock(SDL_RWops* rw, std::vector<uint8_t>& bytes) {
    uint8_t buf[65536];
    const size_t n = SDL_RWread(rw, buf, 1, sizeof buf);
    bytes.insert(bytes.end(), buf, buf + n);
    // A short block does not end the reading; only an empty one does, and a read error that yields
    // nothing looks the same as the end.
    return n > 0;
}

}  // namespace

// Takes over `rw` and closes it on success and failure. The caller owns the returned surface,
// which is RGBA32 for a PNG with transparency and RGB24 otherwise.
SDL_Surface* load(SDL_RWops* rw, std::string_view name, std::string& error) {
    const Format format = openedFormat(rw, name, error);
    if (format == Format::Unknown) return nullptr;
    std::vector<uint8_t> bytes;
    while (readBlock(rw, bytes)) {
    }
    SDL_RWclose(rw);
    return decode(bytes.data(), bytes.size(), format, error);
}

bool loadSize(SDL_RWops* rw, std::string_view name, int& width, int& height, std::string& error) {
    const Format format = openedFormat(rw, name, error);
    if (format == Format::Unknown) return false;
    std::vector<uint8_t> bytes;
    // The header is nearly always in the first block; a JPEG may keep its frame header
    // behind large metadata segments.
    bool found = false, more = true;
    while (!found && more) {
        more = readBlock(rw, bytes);
        // Parses again from the first byte with all blocks so far. A failed try fills `error` even
        // if a later one succeeds, so its text counts only when the result is false.
        found = readSize(bytes.data(), bytes.size(), format, width, height, error);
    }
    SDL_RWclose(rw);
    return found;
}

}  // namespace eng::image
