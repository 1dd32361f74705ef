#include "render/scene_files.h"

#include "render/texture_files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <Inventor/SbImage.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/VRMLnodes/SoVRMLInline.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "render/extern_protos.h"
#include "render/instance_limits.h"
#include "render/scene_text_guard.h"
#include "scene/read/byte_source.h"
#include "scene/vrml97/vrml97_from_x3d.h"

namespace {

std::string MiB(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Empty when fd is a regular file outside /proc and /sys, else why it is not read.
std::string NotRegular(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (!S_ISREG(st.st_mode)) return "not a regular file (a device, FIFO or socket)";
    struct statfs fs {};
    if (::fstatfs(fd, &fs) == 0 && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC)) {
        return "a file of /proc or /sys";
    }
    return {};
}

// Opened without blocking (a FIFO would block the open itself); -1 with why.
int OpenRegular(const std::string& path, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    why = NotRegular(fd);
    if (!why.empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string Folder(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// ---- Textures: their size read from their first bytes, before simage allocates for them.

std::uint32_t Big32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t Little32(const unsigned char* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

// The width and height of a PNG, JPEG, GIF or BMP picture from its start; false for others.
bool PictureSize(const unsigned char* d, std::size_t n, long long& width, long long& height) {
    if (n >= 24 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(d + 12, "IHDR", 4) == 0) {
        width = Big32(d + 16);
        height = Big32(d + 20);
        return true;
    }
    if (n >= 10 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) {
        width = d[6] | (d[7] << 8);
        height = d[8] | (d[9] << 8);
        return true;
    }
    if (n >= 26 && d[0] == 'B' && d[1] == 'M') {
        width = static_cast<std::int32_t>(Little32(d + 18));
        height = static_cast<std::int32_t>(Little32(d + 22));
        width = width < 0 ? -width : width;
        height = height < 0 ? -height : height;
        return true;
    }
    if (n >= 4 && d[0] == 0xff && d[1] == 0xd8) {
        std::size_t at = 2;
        while (at + 9 < n) {
            if (d[at] != 0xff) return false;
            const unsigned char marker = d[at + 1];
            if (marker == 0xff) {
                ++at;
                continue;
            }
            const std::size_t length = (std::size_t{d[at + 2]} << 8) | d[at + 3];
            const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (frame) {
                height = (d[at + 5] << 8) | d[at + 6];
                width = (d[at + 7] << 8) | d[at + 8];
                return true;
            }
            if (length < 2) return false;
            at += 2 + length;
        }
    }
    return false;
}

struct CTextureCheck {
    std::mutex mutex;
    int side = CSceneLimits{}.textureSide;
    std::uint64_t budget = CSceneLimits{}.bytes;  // what is left of the scene's bytes
    std::vector<std::string> messages;
    std::set<std::string> refused;  // each named once
};

CTextureCheck& Textures() {
    static CTextureCheck* check = new CTextureCheck;  // Coin's threads may outlive any owner
    return *check;
}

// TRUE with an empty picture for a texture that is not read; FALSE hands it on to simage.
SbBool CheckTexture(const SbString& name, SbImage* image, void*) {
    const std::string path = name.getString();
    std::string why;
    const int fd = OpenRegular(path, why);
    if (fd < 0 && why == std::strerror(ENOENT)) return FALSE;  // simage says so
    struct stat st {};
    unsigned char start[512 * 1024];
    std::size_t got = 0;
    if (fd >= 0) {
        ::fstat(fd, &st);
        for (;;) {
            const ssize_t n = ::read(fd, start + got, sizeof start - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
            if (got == sizeof start) break;
        }
        ::close(fd);
    }
    CTextureCheck& check = Textures();
    std::lock_guard<std::mutex> lock(check.mutex);
    long long width = 0, height = 0;
    if (fd >= 0 && !PictureSize(start, got, width, height)) {
        if (NoPixelsPastOurBounds(std::string(reinterpret_cast<const char*>(start), std::min<std::size_t>(got, 16)))) {
            return FALSE;
        }
        why = "not a PNG, JPEG, GIF or BMP picture";
    } else if (fd >= 0 && (width > check.side || height > check.side)) {
        why = std::to_string(width) + "x" + std::to_string(height) + " pixels, more than " +
              std::to_string(check.side) + "x" + std::to_string(check.side);
    } else if (fd >= 0 && static_cast<std::uint64_t>(st.st_size) + 4ull * width * height > check.budget) {
        why = "past the scene's " + MiB(CSceneLimits{}.bytes) + " in all";
    } else if (fd >= 0) {
        check.budget -= static_cast<std::uint64_t>(st.st_size) + 4ull * width * height;
        return FALSE;
    }
    if (check.refused.insert(path).second) check.messages.push_back("texture " + path + ": " + why + "; left out");
    image->setValue(SbVec2s(0, 0), 0, nullptr);
    return TRUE;
}

}  // namespace

void CSceneFiles::InstallTextureCheck() { SbImage::addReadImageCB(CheckTexture, nullptr); }

CSceneFiles::CSceneFiles(const CSceneLimits& limits) : m_limits(limits) {
    CTextureCheck& check = Textures();
    std::lock_guard<std::mutex> lock(check.mutex);
    check.side = limits.textureSide;
    check.budget = limits.bytes;
    check.refused.clear();
    // Inlines are read by us, after the file that holds them (see ExpandInlines).
    SoVRMLInline::setReadAsSoFile(FALSE);
}

CSceneFiles::~CSceneFiles() {
    for (auto& [id, root] : m_done) {
        if (root != nullptr) root->unref();
    }
}

void CSceneFiles::Note(std::string line) {
    if (std::find(m_messages.begin(), m_messages.end(), line) == m_messages.end()) m_messages.push_back(std::move(line));
}

std::vector<std::string> CSceneFiles::TakeMessages() {
    std::vector<std::string> out;
    out.swap(m_messages);
    for (std::string& line : TakeTextureMessages()) out.push_back(std::move(line));
    return out;
}

std::vector<std::string> CSceneFiles::TakeTextureMessages() {
    CTextureCheck& check = Textures();
    std::lock_guard<std::mutex> lock(check.mutex);
    std::vector<std::string> out;
    out.swap(check.messages);
    return out;
}

std::string CSceneFiles::Resolve(const std::string& url, std::string& why) const {
    std::string file = url.substr(0, url.find('#'));
    if (file.starts_with("file://")) file.erase(0, 7);
    const auto colon = file.find(':');
    if (file.empty() || (colon != std::string::npos && file.find('/') > colon)) {
        why = "only local files are read";
        return {};
    }
    if (file.front() == '/' || m_reading.empty()) return file;
    const std::string folder = Folder(m_reading.back().path);
    return folder == "." ? file : folder + "/" + file;
}

SoSeparator* CSceneFiles::ReadScene(const std::string& path, std::string& error) {
    SoSeparator* root = ReadFile(path, path, error);
    if (root == nullptr && error.empty()) error = path + ": cannot be read";
    return root;
}

SoSeparator* CSceneFiles::ReadReferenced(const std::string& url, const char* what, bool noteMissing) {
    const std::string from = m_reading.empty() ? std::string() : m_reading.back().shown;
    std::string why;
    const std::string path = Resolve(url, why);
    if (path.empty()) {
        if (noteMissing) Note(from + ": " + what + " " + url + ": " + why);
        return nullptr;
    }
    std::string error;
    SoSeparator* root = ReadFile(path, url, error);
    const bool missing = error.ends_with(std::strerror(ENOENT));
    if (root == nullptr && !error.empty() && (noteMissing || !missing)) Note(from + ": " + what + " " + error);
    return root;
}

// Reads one file (gunzipped, X3D converted, its text guarded) into Coin, then its Inlines.
// error is empty when a message says why already.
SoSeparator* CSceneFiles::ReadFile(const std::string& path, const std::string& shown, std::string& error) {
    std::string why;
    const int probe = OpenRegular(path, why);
    if (probe < 0) {
        error = shown + ": " + why;
        return nullptr;
    }
    struct stat st {};
    ::fstat(probe, &st);
    ::close(probe);
    const CFileId id{st.st_dev, st.st_ino};
    for (const CReading& reading : m_reading) {
        if (reading.id != id) continue;
        const std::string& name = reading.shown;
        const std::string from = m_reading.back().shown;
        Note(from + ": " + shown + (name == from ? " is this file itself" : " is " + name + ", which holds this file") +
             "; not followed");
        return nullptr;
    }
    if (const auto done = m_done.find(id); done != m_done.end()) {
        if (done->second != nullptr) done->second->ref();
        return done->second;
    }
    if (static_cast<int>(m_reading.size()) >= m_limits.fileDepth) {
        Note(m_reading.back().shown + ": " + shown + ": files within files deeper than " +
             std::to_string(m_limits.fileDepth) + "; not read");
        return nullptr;
    }

    // The bytes, at most what is left of the scene's.
    CGunzipLimits gunzip;
    gunzip.maxBytes = m_limits.bytes - m_bytes;
    std::unique_ptr<CByteSource> source = OpenByteSource(path, gunzip, &why);
    std::string bytes;
    bool over = false;
    if (source) {
        std::string_view chunk;
        while (source->Next(chunk)) {
            if (m_bytes + bytes.size() + chunk.size() > m_limits.bytes) {
                over = true;
                break;
            }
            bytes.append(chunk);
        }
        if (!over && !source->Error().empty()) {
            over = m_bytes + bytes.size() + (std::uint64_t{1} << 20) > m_limits.bytes && source->IsGzip();
            why = source->Error();
        }
    }
    if (over) {
        if (!m_bytesNoted) Note(shown + ": more than " + MiB(m_limits.bytes) + " of scene text in all; not read");
        m_bytesNoted = true;
        return nullptr;
    }
    if (!source || !why.empty()) {
        error = shown + ": " + why;
        return nullptr;
    }
    m_bytes += bytes.size();
    m_read.push_back(path);
    if (m_protos != nullptr) m_protos->Declare(path);

    CVrml97Text converted;
    // Coin copies a PROTO's body for each instance while it reads: they are counted here.
    const CX3dRead x3d = Vrml97FromX3d(MakeMemoryByteSource(bytes), &converted, &why, m_nodes);
    if (x3d == CX3dRead::kFailed || x3d == CX3dRead::kNotAScene) {
        error = shown + why;
        return nullptr;
    }
    m_nodes = converted.nodes;
    if (x3d == CX3dRead::kConverted) {
        bytes = std::move(converted.text);
        if (const std::string line = LeftOutLine(converted.leftOut); !line.empty()) Note(shown + ": " + line);
        for (const std::string& line : converted.limits) Note(shown + ": " + line);
    }

    m_reading.push_back({id, path, shown});
    const std::string folder = Folder(path);
    CGuardedText guarded = GuardVrmlText(bytes, m_limits.nesting, [&](std::string_view type, const std::string& url) {
        // Coin opens no Inline itself: ExpandInlines reads them, as the file names them.
        if (type == "Inline") return url;
        std::string reason;
        const std::string file = Resolve(url, reason);
        if (file.empty()) {
            Note(shown + ": " + std::string(type) + " " + url + ": " + reason);
            return std::string();
        }
        const int fd = OpenRegular(file, reason);
        if (fd >= 0) {
            ::close(fd);
            m_read.push_back(file);
            return file;
        }
        if (reason == std::strerror(ENOENT)) return url;  // Coin says it is missing
        Note(shown + ": " + std::string(type) + " " + url + ": " + reason + "; not read");
        return std::string();
    });
    bytes.clear();
    if (guarded.cut) {
        Note(shown + ": nodes nested deeper than " + std::to_string(m_limits.nesting / 2) +
             " levels; what is deeper was left out");
    }
    if (converted.tooDeep && guarded.cut) {
        // Too deep for the scanner, its nodes were not counted: they are, now that it is cut.
        CVrml97Text again;
        std::string ignored;
        if (Vrml97FromX3d(MakeMemoryByteSource(guarded.text), &again, &ignored, m_nodes) == CX3dRead::kConverted) {
            guarded.text = std::move(again.text);
            if (const std::string line = LeftOutLine(again.leftOut); !line.empty()) Note(shown + ": " + line);
            for (const std::string& line : again.limits) Note(shown + ": " + line);
        }
        if (ignored.empty()) m_nodes = again.nodes;
    }
    SoInput input;
    input.setBuffer(guarded.text.data(), guarded.text.size());
    // Coin's list of folders is its only one, for every read: this file's folder is first on
    // it while this file is read.
    SoInput::addDirectoryFirst(folder.c_str());
    SoSeparator* root = SoDB::readAll(&input);
    SoInput::removeDirectory(folder.c_str());
    if (root != nullptr) {
        root->ref();
        // Before any walk of Coin's, which would take every drawing of a multiplied DEF.
        for (std::string& line : BoundInstances(root, shown)) Note(std::move(line));
        ExpandInlines(root);
        root->ref();  // the one kept here, for a second Inline of the same file
    }
    m_reading.pop_back();
    m_done[id] = root;
    return root;
}

void CSceneFiles::ExpandInlines(SoNode* root) {
    SoSearchAction search;
    search.setType(SoVRMLInline::getClassTypeId());
    search.setInterest(SoSearchAction::ALL);
    search.setSearchingAll(TRUE);
    search.apply(root);
    std::set<SoVRMLInline*> seen;
    const SoPathList& paths = search.getPaths();
    std::vector<SoVRMLInline*> inlines;
    for (int i = 0; i < paths.getLength(); ++i) {
        auto* node = static_cast<SoVRMLInline*>(paths[i]->getTail());
        if (seen.insert(node).second) inlines.push_back(node);
    }
    for (SoVRMLInline* node : inlines) {
        node->ref();
        for (int u = 0; u < node->url.getNum() && node->getChildData() == nullptr; ++u) {
            const std::string url = node->url[u].getString();
            if (url.empty()) continue;
            if (SoSeparator* child = ReadReferenced(url, "Inline", true)) {
                node->setChildData(child);
                child->unref();
            }
        }
        node->unref();
    }
}
