#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "render/image.h"
#include "render/output_files.h"

namespace {

constexpr int kBandRows = 16;

struct CPngOutput {
    int fd = -1;
    int writeErrno = 0;  // why the last write failed: libpng itself says only "Write Error"
    char message[128] = {};
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* output = static_cast<CPngOutput*>(png_get_error_ptr(png));
    std::snprintf(output->message, sizeof output->message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* output = static_cast<CPngOutput*>(png_get_io_ptr(png));
    while (length > 0) {
        const ssize_t n = ::write(output->fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            output->writeErrno = n < 0 ? errno : EIO;
            png_error(png, std::strerror(output->writeErrno));
        }
        data += n;
        length -= static_cast<png_size_t>(n);
    }
}

void OnPngFlush(png_structp) {}

// No C++ object lives in this frame: libpng leaves it by longjmp on an error.
bool WriteRows(CPngOutput& output, int width, int height, const CBandReader& readBand, std::uint8_t* band) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(output.message, sizeof output.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        if (info == nullptr) std::snprintf(output.message, sizeof output.message, "out of memory");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &output, OnPngWrite, OnPngFlush);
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

bool WriteTo(int fd, int width, int height, const CBandReader& readBand, std::string& error) {
    std::vector<std::uint8_t> band(static_cast<std::size_t>(width) * 3 * kBandRows);
    CPngOutput output;
    output.fd = fd;
    if (!WriteRows(output, width, height, readBand, band.data())) {
        error = output.message;
        return false;
    }
    return true;
}

}  // namespace

bool WritePng(int width, int height, const CBandReader& readBand, const std::string& path, bool named,
              std::string& error) {
    COutputFile file;
    if (!file.Open(path, named, "", error)) return false;
    if (!WriteTo(file.Fd(), width, height, readBand, error)) return false;  // the file goes with it
    return file.Commit(error);
}
