#include "scene/read/scene_file_list.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <string_view>

#include <sys/stat.h>

#include "scene/read/budget_source.h"
#include "scene/read/byte_source.h"
#include "scene/read/format.h"
#include "scene/read/inline_files.h"
#include "scene/read/scan_scene.h"

namespace {

std::string Folder(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A field whose strings name files the browser reads: url (Inline, ImageTexture, AudioClip,
// Script...) and a Background's frontUrl, backUrl... An Anchor's url is a link, not read.
bool NamesFiles(std::string_view node, std::string_view field) {
    if (node == "Anchor") return false;
    return field == "url" || (field.size() > 3 && field.ends_with("Url"));
}

// What a url field's node brings in as a scene of its own, to be read for its files too.
bool ReadsScene(std::string_view node) { return node == "Inline" || node == "ExternProtoDeclare"; }

class CFileCollector : public CSceneEventsIgnored {
public:
    explicit CFileCollector(CSceneEncoding encoding) : encoding_(encoding) {}

    struct CNamed {
        std::vector<std::string> urls;
        bool scene = false;
    };
    std::vector<CNamed> named;
    std::set<std::string> types;
    std::map<std::string, std::string> defs;

    void BeginNode(std::string_view type, std::string_view def, const CSourcePos&, std::uint64_t) override {
        open_.emplace_back(type);
        types.emplace(type);
        if (!def.empty() && protoBodies_ == 0) defs.emplace(def, type);
    }
    void BeginProtoBody(std::string_view, const CSourcePos&) override { ++protoBodies_; }
    void EndProtoBody(const CSourcePos&) override { --protoBodies_; }
    void EndNode(const CSourcePos&, std::uint64_t) override {
        if (!open_.empty()) open_.pop_back();
    }
    void Field(const CFieldText& field) override {
        if (open_.empty() || !field.valueHeld || field.holdsNodes || !NamesFiles(open_.back(), field.name)) return;
        named.push_back({InlineUrls(field.value, encoding_), ReadsScene(open_.back())});
    }
    void ExternProto(const CExternProtoText& declaration) override { named.push_back({declaration.urls, true}); }

private:
    CSceneEncoding encoding_;
    std::vector<std::string> open_;
    int protoBodies_ = 0;
};

struct CLister {
    CSceneFileList& list;
    std::map<std::string, bool> seen;  // canonical path: read as a scene
    std::set<std::string> remote;
    std::uint64_t bytesLeft = kMaxInlineBytes;

    // The local file a URL names from the file at `from`, or empty (remote, data:, no name).
    static std::string LocalPath(std::string url, const std::string& from, bool& absolute) {
        if (url.starts_with("file://")) url.erase(0, 7);
        if (url.find("://") != std::string::npos || url.starts_with("urn:") || url.starts_with("data:") ||
            url.starts_with("javascript:") || url.starts_with("ecmascript:")) {
            return {};
        }
        if (const auto hash = url.find('#'); hash != std::string::npos) url.erase(hash);
        if (url.empty()) return {};
        absolute = url.front() == '/';
        return absolute ? url : Folder(from) + url;
    }

    // Adds the file once; true when it is a scene not read before.
    bool Add(const std::string& path, bool scene, bool absolute, std::string& canonical) {
        char resolved[PATH_MAX];
        struct stat info {};
        if (::realpath(path.c_str(), resolved) == nullptr || ::stat(resolved, &info) != 0 || !S_ISREG(info.st_mode)) {
            return false;
        }
        canonical = resolved;
        const auto [at, added] = seen.emplace(canonical, scene);
        if (added) {
            list.files.push_back({path, canonical, scene, absolute});
            return scene;
        }
        if (scene && !at->second) {  // named as a picture before, now as a scene: read it too
            at->second = true;
            return true;
        }
        return false;
    }

    // 0, or 1 with error set when the file cannot be read as a scene.
    int Read(const std::string& path, int depth, std::string* error) {
        auto source = OpenByteSource(path, error);
        if (!source) {
            *error = ": " + *error;
            return 1;
        }
        auto budget = std::make_unique<CBudgetSource>(std::move(source), bytesLeft, "the files read more than " +
                                                      std::to_string(kMaxInlineBytes >> 30) + " GiB in all");
        CSceneEncoding encoding = CSceneEncoding::kVrml97;
        std::unique_ptr<CByteSource> scene = PeekSceneEncoding(std::move(budget), &encoding, error);
        if (!scene) {
            *error = ": " + *error;
            return 1;
        }
        CFileCollector collector(encoding);
        CScanError scanError;
        if (!ScanScene(*scene, encoding, collector, scanError)) {
            *error = ScanErrorText(scanError);
            return 1;
        }
        list.nodeTypes.insert(collector.types.begin(), collector.types.end());
        if (depth == 0) list.sceneDefs = std::move(collector.defs);
        for (const CFileCollector::CNamed& named : collector.named) {
            // The browser takes the first URL it can load: the first local file that is there.
            std::string missing;
            bool found = false;
            for (const std::string& url : named.urls) {
                bool absolute = false;
                const std::string local = LocalPath(url, path, absolute);
                if (local.empty()) {
                    if (url.find("://") != std::string::npos || url.starts_with("urn:")) remote.insert(url);
                    continue;
                }
                std::string canonical;
                if (Add(local, named.scene, absolute, canonical)) {
                    if (depth >= kMaxInlineDepth || list.files.size() >= kMaxInlineFiles) {
                        list.notes.push_back(path + ": " + local + ": not read, files nest deeper than " +
                                             std::to_string(kMaxInlineDepth) + " or are more than " +
                                             std::to_string(kMaxInlineFiles));
                    } else if (std::string why; Read(local, depth + 1, &why) != 0) {
                        list.notes.push_back(local + why);
                    }
                }
                if (!canonical.empty()) {
                    found = true;
                    break;
                }
                if (missing.empty()) missing = url;
            }
            if (!found && !missing.empty()) list.notes.push_back(path + ": " + missing + ": no such file");
        }
        return 0;
    }
};

}  // namespace

int ListSceneFiles(const std::string& path, CSceneFileList& list, std::string* error) {
    list = CSceneFileList();
    CLister lister{list, {}};
    std::string canonical;
    if (!lister.Add(path, true, false, canonical)) {
        auto source = OpenByteSource(path, error);  // says why, as every other reading does
        *error = ": " + (source ? std::string("not a regular file") : *error);
        return 1;
    }
    const int status = lister.Read(path, 0, error);
    list.remote.assign(lister.remote.begin(), lister.remote.end());
    return status;
}
