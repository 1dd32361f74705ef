/*
 * Reads texture images for Coin through a callback run before simage. PGM and PPM are decoded by
 * the Netpbm decoder and flipped to bottom-row-first. For any other file the callback returns
 * FALSE so that simage may try, first noting by path why the file may be unreadable.
 * TextureProblem later looks that note up by the name Coin reports, and NoPixelsPastOurBounds
 * sorts a file's first bytes the same way.
 */
#include "render/texture_files.h"

#include <Inventor/SbImage.h>
#include <Inventor/SbString.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "render/netpbm.h"

namespace {

// A later read of the same path overwrites the earlier reason.
std::map<std::string, std::string> g_problems;  // file as Coin opened it -> why it was not read

const char kReadable[] = "PNG, JPEG, GIF, PGM and PPM are";

// The format of an image file by its first bytes, and whether simage reads it here.
struct CFormat {
    const char* name;
    bool simageReads;
};

// head holds at most the 16 bytes read, enough for every check below; a shorter head simply
// matches fewer formats.
CFormat FormatOf(const std::string& head) {
    auto starts = [&](const char* magic, std::size_t size) { return head.size() >= size && std::memcmp(head.data(), magic, size) == 0; };
    if (starts("\x89PNG", 4)) return {"PNG", true};
    if (starts("\xFF\xD8\xFF", 3)) return {"JPEG", true};
    if (starts("GIF8", 4)) return {"GIF", true};
    if (starts("\x01\xDA", 2)) return {"SGI", true};
    if (starts("II*\0", 4) || starts("MM\0*", 4)) return {"TIFF", false};
    if (starts("BM", 2)) return {"BMP", false};
    // RIFF is a container, so bytes 8 to 11 must name WebP as well.
    if (starts("RIFF", 4) && head.size() >= 12 && head.compare(8, 4, "WEBP") == 0) return {"WebP", false};
    if (starts("DDS ", 4)) return {"DDS", false};
    if (starts("\xABKTX", 4)) return {"KTX", false};
    if (starts("\x76\x2F\x31\x01", 4)) return {"OpenEXR", false};
    if (starts("#?RADIANCE", 10) || starts("#?RGBE", 6)) return {"Radiance HDR", false};
    if (starts("P1", 2) || starts("P4", 2)) return {"PBM", false};
    if (starts("P7", 2)) return {"PAM", false};
    return {nullptr, false};
}

SbBool ReadTexture(const SbString& filename, SbImage* image, void*) {
    const std::string path = filename.getString();
    std::ifstream file(path, std::ios::binary);
    if (!file) return FALSE;
    std::string head(16, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than 16 bytes leaves a shorter head; an empty one falls through to "not an
    // image format".
    head.resize(static_cast<std::size_t>(file.gcount()));
    if (LooksLikeNetpbm(head)) {
        // The stream is already past head, so head is put back in front of the rest.
        std::string bytes = head;
        bytes.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        CNetpbmImage decoded;
        std::string why;
        if (!DecodeNetpbm(bytes, &decoded, &why)) {
            g_problems[path] = why;
            return FALSE;
        }
        // Coin's images start at the bottom row.
        const std::size_t row = static_cast<std::size_t>(decoded.width) * decoded.channels;
        std::vector<unsigned char> flipped(decoded.pixels.size());
        for (int y = 0; y < decoded.height; ++y) {
            // Decoded row y lands at row height - 1 - y: for a 4x2 RGB image a row is 12 bytes, so
            // row 0 goes to offset 12 and row 1 to 0.
            std::memcpy(flipped.data() + (decoded.height - 1 - y) * row, decoded.pixels.data() + y * row, row);
        }
        image->setValue(SbVec2s(static_cast<short>(decoded.width), static_cast<short>(decoded.height)),
                        decoded.channels, flipped.data());
        return TRUE;
    }
    const CFormat format = FormatOf(head);
    if (format.name == nullptr) {
        g_problems[path] = std::string("not an image format Ovix knows (") + kReadable + ")";
    } else if (format.simageReads) {
        g_problems[path] = std::string("a ") + format.name + " image that cannot be decoded";
    } else {
        g_problems[path] = std::string("a ") + format.name + " image, a format Ovix does not read (" + kReadable + ")";
    }
    // The note stays even if simage then reads the file; it is only asked for once Coin reports
    // the file unread.
    return FALSE;  // simage's turn
}

}  // namespace

void PrepareTextureReading() { SbImage::addReadImageCB(ReadTexture, nullptr); }

std::string TextureProblem(const std::string& name) {
    for (const auto& [path, why] : g_problems) {
        // A suffix matches only on a whole path component: "tex/a.ppm" matches "/s/tex/a.ppm" but
        // not "/s/mytex/a.ppm". Paths are tried in map key order, and the first match wins.
        if (path == name || (path.ends_with(name) && path[path.size() - name.size() - 1] == '/')) return why;
    }
    return {};
}

bool NoPixelsPastOurBounds(const std::string& head) {
    if (LooksLikeNetpbm(head)) return true;
    const CFormat format = FormatOf(head);
    // Unknown formats and those simage reads give false.
    return format.name != nullptr && !format.simageReads;
}
