#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "render/image.h"

namespace {

constexpr int kBandRows = 16;

struct CPngFailure {
    char message[128] = {};
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<CPngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// No C++ object lives in this frame: libpng leaves it by longjmp on an error.
bool WriteRows(std::FILE* file, int width, int height, const CBandReader& readBand, std::uint8_t* band,
               CPngFailure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        if (info == nullptr) std::snprintf(failure.message, sizeof failure.message, "out of memory");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Written once and read rarely: no row filter and quick compression. A 4 KiB window keeps
    // zlib's own tables small; renders are mostly flat colour, so the file grows only a little.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 3);
    png_set_compression_window_bits(png, 12);
    png_set_compression_mem_level(png, 4);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (int top = 0; top < height; top += kBandRows) {
        const int count = height - top < kBandRows ? height - top : kBandRows;
        readBand(top, count, band);
        for (int row = count - 1; row >= 0; --row) png_write_row(png, band + row * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(int width, int height, const CBandReader& readBand, const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    // What was half written is removed, but only a plain file: never a device such as /dev/full.
    struct stat status {};
    const bool plainFile = ::fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
    std::vector<std::uint8_t> band(static_cast<std::size_t>(width) * 3 * kBandRows);
    CPngFailure failure;
    bool written = WriteRows(file, width, height, readBand, band.data(), failure);
    if (!written) error = failure.message;
    if (std::fclose(file) != 0 && written) {
        error = std::strerror(errno);
        written = false;
    }
    if (!written && plainFile) std::remove(path.c_str());
    return written;
}
