// Every file a scene brings in, opened by us and never by Coin: the scene itself, its Inlines
// (X3D ones converted too), the files of its EXTERNPROTOs, and a look at each texture before
// simage decodes it. Only regular files are opened (never a device, a FIFO, /proc or /sys); a
// file that includes itself, directly or through others, is named and not followed, while one
// file inlined twice side by side is drawn twice; nesting, bytes and texture pixels are bounded.
// Each limit that is hit is named in one line and the rest is drawn.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "render/checked_files.h"
#include "scene/read/byte_source.h"

struct CExternProtoText;
struct CVrml97Text;
class CExternProtoFetcher;
class SoNode;
class SoSeparator;

struct CSceneLimits {
    int nesting = 128;      // braces and brackets around a node; Coin reads them recursively
    int fileDepth = 16;     // files within files
    std::uint64_t bytes = std::uint64_t{256} << 20;  // scene text and textures, in all
    int textureSide = 8192;  // pixels across a texture, either way
};

class CSceneFiles {
public:
    explicit CSceneFiles(const CSceneLimits& limits = {});
    CSceneFiles(const CSceneFiles&) = delete;
    CSceneFiles& operator=(const CSceneFiles&) = delete;
    ~CSceneFiles();

    // Name also what was left out that changes no still picture (a Viewpoint's centerOfRotation).
    void SetVerbose(bool verbose) { m_verbose = verbose; }

    // Its EXTERNPROTO files are read through this, and told of each file read.
    void SetProtoFetcher(CExternProtoFetcher* fetcher) { m_protos = fetcher; }
    // When given, only these files are read, each only in the version its stamp names (what the
    // Preview's trial read); any other is left out in one line. checked must outlive the reads.
    void SetCheckedFiles(const CCheckedFiles* checked) { m_checked = checked; }
    // Each file opened so far, with its stamp when it was opened (for the trial to hand on).
    const CCheckedFiles& Stamps() const { return m_stamps; }
    // A file the scene names, opened once (a regular file, checked as above) and read from there;
    // null with *error set.
    std::unique_ptr<CByteSource> OpenSource(const std::string& path, std::string* error);

    // The scene file, with its Inlines in place; null with a one-line error ("FILE: why").
    SoSeparator* ReadScene(const std::string& path, std::string& error);
    // A file named by a URL in the file being read now (Inline, EXTERNPROTO): what Coin read of
    // it, referenced once for the caller; null when it cannot be read or is not followed (then
    // named in Messages(), but for a missing or remote file unless noteMissing). what:
    // "Inline", "EXTERNPROTO".
    SoSeparator* ReadReferenced(const std::string& url, const char* what, bool noteMissing);

    // One line for each file left out or limit hit, each once.
    std::vector<std::string> TakeMessages();
    // Every file read, the scene first, as named (for whoever writes a file: none of these).
    const std::vector<std::string>& FilesRead() const { return m_read; }

    // Texture files are looked at by simage's caller, Coin, on any thread: the limits of the
    // scene being read hold there too. Installed once, by the renderer.
    static void InstallTextureCheck();
    // What the texture check said since, also while drawing (Coin may read a texture late).
    static std::vector<std::string> TakeTextureMessages();

private:
    using CFileId = std::pair<unsigned long long, unsigned long long>;
    // A regular file opened without blocking, its stamp noted and held against m_checked; -1
    // with why.
    int OpenFile(const std::string& path, std::string& why);
    // flat: PROTO instances written out (scene/vrml97/flat_protos.h); not for a file read for an
    // EXTERNPROTO, whose PROTOs must stay.
    SoSeparator* ReadFile(const std::string& path, const std::string& shown, std::string& error, bool flat = true);
    // The path a URL of the current file names; empty with the reason when it names none.
    std::string Resolve(const std::string& url, std::string& why) const;
    std::string ResolveFrom(const std::string& url, const std::string& from, std::string& why) const;
    // Coin copies an EXTERNPROTO's body for each instance as it reads: what an instance makes,
    // counted on the file as the fetcher would read it (the first URL that gives the PROTO);
    // 1 when none can be read, as the fetcher then stands in an empty one.
    long long ExternProtoSize(const std::string& from, const CExternProtoText& declaration);
    struct CProtoCount {
        std::map<std::string, long long, std::less<>> sizes;  // what an instance of each makes
        std::string first;
        std::vector<CFileId> loops;  // the counts hold while these files are open
        bool deep = false;           // and while the files are no less deep
        int depth = 0;
        bool uncounted = false;  // past the bytes counting may read
    };
    // The PROTOs of the file at path, counted; null when it cannot be read or leads back to an
    // open file.
    const CProtoCount* CountProtos(const std::string& path);
    void ExpandInlines(SoNode* root);
    void Note(std::string line);
    void NoteLimits(const std::string& shown, const CVrml97Text& text);

    CSceneLimits m_limits;
    bool m_verbose = false;
    CExternProtoFetcher* m_protos = nullptr;
    const CCheckedFiles* m_checked = nullptr;
    CCheckedFiles m_stamps;
    struct CReading {
        CFileId id;
        std::string path, shown;  // shown: as the file that names it spells it
    };
    std::vector<CReading> m_reading;  // the files being read, outermost first
    std::map<CFileId, SoSeparator*> m_done;                  // read once per scene, referenced
    std::map<CFileId, SoSeparator*> m_doneForProtos;         // the same, read for an EXTERNPROTO
    std::vector<std::string> m_read;
    std::vector<std::string> m_messages;
    std::uint64_t m_bytes = 0;
    long long m_nodes = 0;  // counted on the text of the files read, PROTO bodies for each instance

    struct CCounting {
        CFileId id;
        std::vector<CFileId> loops;  // the open files it led back to, not read, as the fetcher will not
        bool deep = false;           // a file was not read for being too deep
    };
    std::vector<CCounting> m_counting;  // the files whose PROTOs are being counted, outermost first
    std::map<CFileId, CProtoCount> m_counts;
    std::uint64_t m_countBytes = 0;  // read for counting, within the scene's bytes again
    bool m_bytesNoted = false;
    bool m_nodesNoted = false;
};
