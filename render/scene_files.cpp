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
#include "render/found_nodes.h"
#include "render/instance_limits.h"
#include "render/scene_text_guard.h"
#include "scene/read/byte_source.h"
#include "scene/read/scene_events.h"
#include "scene/vrml97/flat_protos.h"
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

// Closes a descriptor however the scope is left.
struct CFd {
    int fd = -1;
    ~CFd() {
        if (fd >= 0) ::close(fd);
    }
};

std::string Folder(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// The bytes of a file, gunzipped, at most max of them; false with why, and over when there are
// more (a gzip bomb's stop too).
bool ReadText(int fd, std::uint64_t max, std::string& bytes, std::string& why, bool& over) {
    CGunzipLimits gunzip;
    gunzip.maxBytes = max;
    std::unique_ptr<CByteSource> source = OpenByteSourceOnFd(fd, gunzip, &why);
    over = false;
    if (!source) return false;
    std::string_view chunk;
    while (source->Next(chunk)) {
        if (bytes.size() + chunk.size() > max) {
            over = true;
            return false;
        }
        bytes.append(chunk);
    }
    if (source->Error().empty()) return true;
    over = bytes.size() + (std::uint64_t{1} << 20) > max && source->IsGzip();
    why = source->Error();
    return false;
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
    for (auto* done : {&m_done, &m_doneForProtos}) {
        for (auto& [id, root] : *done) {
            if (root != nullptr) root->unref();
        }
    }
}

void CSceneFiles::Note(std::string line) {
    if (std::find(m_messages.begin(), m_messages.end(), line) == m_messages.end()) m_messages.push_back(std::move(line));
}

void CSceneFiles::NoteLimits(const std::string& shown, const CVrml97Text& text) {
    for (std::size_t i = 0; i < text.limits.size(); ++i) {
        // The bound on nodes is the scene's: once past it, every file read after is too.
        if (text.pastBound && i + 1 == text.limits.size()) {
            if (m_nodesNoted) continue;
            m_nodesNoted = true;
        }
        Note(shown + ": " + text.limits[i]);
    }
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
    return ResolveFrom(url, m_reading.empty() ? std::string() : m_reading.back().path, why);
}

std::string CSceneFiles::ResolveFrom(const std::string& url, const std::string& from, std::string& why) const {
    std::string file = url.substr(0, url.find('#'));
    if (file.starts_with("file://")) file.erase(0, 7);
    const auto colon = file.find(':');
    if (file.empty() || (colon != std::string::npos && file.find('/') > colon)) {
        why = "only local files are read";
        return {};
    }
    if (file.front() == '/' || from.empty()) return file;
    const std::string folder = Folder(from);
    return folder == "." ? file : folder + "/" + file;
}

int CSceneFiles::OpenFile(const std::string& path, std::string& why) {
    const int fd = OpenRegular(path, why);
    if (fd < 0) return -1;
    CFileStamp stamp;
    if (!ReadFileStamp(fd, &stamp, &why)) {
        ::close(fd);
        return -1;
    }
    if (m_checked != nullptr) {
        const auto checked = m_checked->find(path);
        if (checked == m_checked->end() || !(checked->second == stamp)) {
            ::close(fd);
            why = checked == m_checked->end() ? "not read: the trial did not read it"
                                              : "not read: it changed after the trial read it";
            return -1;
        }
    }
    m_stamps.emplace(path, stamp);
    return fd;
}

std::unique_ptr<CByteSource> CSceneFiles::OpenSource(const std::string& path, std::string* error) {
    std::string why;
    const CFd file{OpenFile(path, why)};
    if (file.fd < 0) {
        *error = why;
        return nullptr;
    }
    return OpenByteSourceOnFd(file.fd, error);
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
    SoSeparator* root = ReadFile(path, url, error, std::string_view(what) != "EXTERNPROTO");
    const bool missing = error.ends_with(std::strerror(ENOENT));
    if (root == nullptr && !error.empty() && (noteMissing || !missing)) Note(from + ": " + what + " " + error);
    return root;
}

// Reads one file (gunzipped, X3D converted, its text guarded) into Coin, then its Inlines.
// error is empty when a message says why already.
SoSeparator* CSceneFiles::ReadFile(const std::string& path, const std::string& shown, std::string& error, bool flat) {
    std::string why;
    // Opened once: what is looked at is what is read.
    const CFd probe{OpenFile(path, why)};
    if (probe.fd < 0) {
        error = shown + ": " + why;
        return nullptr;
    }
    struct stat st {};
    ::fstat(probe.fd, &st);
    const CFileId id{st.st_dev, st.st_ino};
    for (const CReading& reading : m_reading) {
        if (reading.id != id) continue;
        const std::string& name = reading.shown;
        const std::string from = m_reading.back().shown;
        Note(from + ": " + shown + (name == from ? " is this file itself" : " is " + name + ", which holds this file") +
             "; not followed");
        return nullptr;
    }
    std::map<CFileId, SoSeparator*>& doneFiles = flat ? m_done : m_doneForProtos;
    if (const auto done = doneFiles.find(id); done != doneFiles.end()) {
        if (done->second != nullptr) done->second->ref();
        return done->second;
    }
    if (static_cast<int>(m_reading.size()) >= m_limits.fileDepth) {
        Note(m_reading.back().shown + ": " + shown + ": files within files deeper than " +
             std::to_string(m_limits.fileDepth) + "; not read");
        return nullptr;
    }

    // The bytes, at most what is left of the scene's.
    std::string bytes;
    bool over = false;
    if (!ReadText(probe.fd, m_limits.bytes - m_bytes, bytes, why, over)) {
        if (!over) {
            error = shown + ": " + why;
        } else if (m_reading.empty()) {
            // The scene itself: the bound is why nothing is drawn.
            error = shown + ": more than " + MiB(m_limits.bytes) + " of scene text, the most a scene may hold; not read";
        } else if (!m_bytesNoted) {
            Note(shown + ": more than " + MiB(m_limits.bytes) + " of scene text in all; not read");
            m_bytesNoted = true;
        }
        return nullptr;
    }
    m_bytes += bytes.size();
    m_read.push_back(path);
    if (m_protos != nullptr) m_protos->Declare(path);

    CVrml97Text converted;
    // Coin copies a PROTO's body for each instance while it reads: they are counted here, an
    // EXTERNPROTO's on its file. This file is open while they are, as it will be for the fetcher.
    m_counting.push_back({id, {}, false});
    const CExternProtoSize externSize = [this, path](const CExternProtoText& d) { return ExternProtoSize(path, d); };
    const CX3dRead x3d = Vrml97FromX3d(MakeMemoryByteSource(bytes), &converted, &why, m_nodes, externSize);
    m_counting.pop_back();
    if (x3d == CX3dRead::kFailed || x3d == CX3dRead::kNotAScene) {
        error = shown + why;
        return nullptr;
    }
    m_nodes = converted.nodes;
    if (x3d == CX3dRead::kConverted) {
        bytes = std::move(converted.text);
        if (const std::string line = LeftOutLine(converted.leftOut, m_verbose); !line.empty()) Note(shown + ": " + line);
        NoteLimits(shown, converted);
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
        const int fd = OpenFile(file, reason);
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
        m_counting.push_back({id, {}, false});
        const CX3dRead cut = Vrml97FromX3d(MakeMemoryByteSource(guarded.text), &again, &ignored, m_nodes, externSize);
        m_counting.pop_back();
        if (cut == CX3dRead::kConverted) {
            guarded.text = std::move(again.text);
            if (const std::string line = LeftOutLine(again.leftOut, m_verbose); !line.empty()) Note(shown + ": " + line);
            NoteLimits(shown, again);
        }
        if (ignored.empty()) m_nodes = again.nodes;
    }
    // Written out here, a PROTO's instances cost the reader the nodes they make, not a copy of
    // every PROTO below them for each PROTO that uses one.
    if (std::string text; flat && FlattenProtos(guarded.text, text, m_limits.bytes, m_limits.nesting)) {
        guarded.text = std::move(text);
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
    doneFiles[id] = root;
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
        auto* node = static_cast<SoVRMLInline*>(FoundNode(paths[i]));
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

long long CSceneFiles::ExternProtoSize(const std::string& from, const CExternProtoText& declaration) {
    for (const std::string& url : declaration.urls) {
        std::string why;
        const std::string path = ResolveFrom(url, from, why);
        const CProtoCount* count = path.empty() ? nullptr : CountProtos(path);
        if (count == nullptr) continue;
        if (count->uncounted) return kMaxDrawnNodes + 1;
        const auto hash = url.find('#');
        const std::string name = hash == std::string::npos ? count->first : url.substr(hash + 1);
        if (const auto size = count->sizes.find(name); size != count->sizes.end()) return size->second;
    }
    return 1;
}

const CSceneFiles::CProtoCount* CSceneFiles::CountProtos(const std::string& path) {
    std::string why;
    const CFd file{OpenFile(path, why)};
    if (file.fd < 0) return nullptr;
    struct stat st {};
    ::fstat(file.fd, &st);
    const CFileId id{st.st_dev, st.st_ino};
    const auto open = [&](const CFileId& file) {
        return std::any_of(m_reading.begin(), m_reading.end(), [&](const CReading& r) { return r.id == file; }) ||
               std::any_of(m_counting.begin(), m_counting.end(), [&](const CCounting& c) { return c.id == file; });
    };
    // Whoever asks (a file being counted) depends on what this one found.
    const auto tell = [&](const std::vector<CFileId>& loops, bool deep) {
        if (m_counting.empty()) return;
        m_counting.back().loops.insert(m_counting.back().loops.end(), loops.begin(), loops.end());
        m_counting.back().deep = m_counting.back().deep || deep;
    };
    if (open(id)) {
        tell({id}, false);
        return nullptr;
    }
    const int depth = static_cast<int>(m_reading.size() + m_counting.size());
    // A count holds where its loops are the same and no file it read is now too deep.
    if (const auto known = m_counts.find(id); known != m_counts.end() &&
                                              std::all_of(known->second.loops.begin(), known->second.loops.end(), open) &&
                                              (!known->second.deep || depth >= known->second.depth)) {
        tell(known->second.loops, known->second.deep);
        return &known->second;
    }
    if (depth >= m_limits.fileDepth) {
        tell({}, true);
        return nullptr;
    }
    std::string bytes;
    bool over = false;
    const bool countingShort = m_limits.bytes - m_countBytes < m_limits.bytes - m_bytes;
    const bool read =
        ReadText(file.fd, std::min(m_limits.bytes - m_bytes, m_limits.bytes - m_countBytes), bytes, why, over);
    m_countBytes += bytes.size();
    CProtoCount count;
    count.depth = depth;
    if (read) {
        const CExternProtoSize externSize = [this, path](const CExternProtoText& d) { return ExternProtoSize(path, d); };
        CVrml97Text counted;
        m_counting.push_back({id, {}, false});
        CX3dRead x3d = Vrml97FromX3d(MakeMemoryByteSource(bytes), &counted, &why, 0, externSize);
        if (counted.tooDeep) {
            // As it is read: cut where it is too deep, then counted.
            const CGuardedText guarded =
                GuardVrmlText(bytes, m_limits.nesting, [](std::string_view, const std::string& url) { return url; });
            counted = {};
            x3d = Vrml97FromX3d(MakeMemoryByteSource(guarded.text), &counted, &why, 0, externSize);
        }
        CCounting done = std::move(m_counting.back());
        m_counting.pop_back();
        std::erase(done.loops, id);
        std::sort(done.loops.begin(), done.loops.end());
        done.loops.erase(std::unique(done.loops.begin(), done.loops.end()), done.loops.end());
        count.loops = std::move(done.loops);
        count.deep = done.deep;
        if (x3d == CX3dRead::kConverted || x3d == CX3dRead::kVrml97) {
            count.sizes = std::move(counted.protoSizes);
            count.first = std::move(counted.firstProto);
        }
    } else if (over && countingShort) {
        // Past what may be read for counting, though the fetcher could still read it: its
        // instances are taken to pass the bound, rather than drawn uncounted.
        count.uncounted = true;
    }
    tell(count.loops, count.deep);
    CProtoCount& kept = m_counts[id];
    kept = std::move(count);
    return &kept;
}
