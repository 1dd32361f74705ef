#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/image.h"
#include "scene/edit/read_by_scene.h"

namespace {

constexpr int kBandRows = 16;
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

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

// The file that path stands for: a symbolic link's target (also one that does not exist yet),
// so that the link stays a link.
std::string FinalPath(std::string path) {
    struct stat found {};
    if (::stat(path.c_str(), &found) == 0) {
        // A device or pipe is opened by its name (/dev/stdout's link names no path).
        char resolved[PATH_MAX];
        return S_ISREG(found.st_mode) && ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
    }
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length <= 0) return path;
        const std::string next(target, static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        path = next.front() == '/' || slash == std::string::npos ? next : path.substr(0, slash + 1) + next;
    }
    return path;
}

}  // namespace

bool WritePng(int width, int height, const CBandReader& readBand, const std::string& path, std::string& error) {
    const std::string target = FinalPath(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        if (S_ISDIR(old.st_mode)) {
            error = std::strerror(EISDIR);
            return false;
        }
        // A device or a pipe takes the picture as it comes; nothing there to keep.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        bool written = WriteTo(fd, width, height, readBand, error);
        if (::close(fd) != 0 && written) {
            error = std::strerror(errno);
            written = false;
        }
        return written;
    }

    // Beside the file, with a short name: a target whose own name is near the limit still has
    // room for it.
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string temporary = folder + ".ovix-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The old picture's permissions, or what a new file would get.
    mode_t mode = old.st_mode & 07777;
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool written = WriteTo(fd, width, height, readBand, error);
    if (written && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) {
        error = std::strerror(errno);
        written = false;
    }
    if (::close(fd) != 0 && written) {
        error = std::strerror(errno);
        written = false;
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        written = false;
    }
    if (!written) ::unlink(temporary.c_str());
    return written;
}

std::string RefusePictureTarget(const std::string& path, bool force, const std::vector<std::string>& read) {
    if (std::string why = ReadByTheScene(path, read); !why.empty()) return why;
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return {};  // a new file
    if (!S_ISREG(target.st_mode) || target.st_size == 0 || force) return {};
    unsigned char start[sizeof kPngSignature] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    const ssize_t got = fd >= 0 ? ::read(fd, start, sizeof start) : -1;
    if (fd >= 0) ::close(fd);
    if (got != static_cast<ssize_t>(sizeof start) || std::memcmp(start, kPngSignature, sizeof start) != 0) {
        return "it is not a PNG picture (--force replaces it)";
    }
    return {};
}
