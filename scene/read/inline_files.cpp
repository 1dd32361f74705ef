/*
 * Follows the Inline nodes of a loaded scene into the local files they name, loading each with
 * LoadScene and recursing into it. It then lets a selector pick a Viewpoint inside those files and
 * compose the transforms down to it. CFollow holds the state of one FollowInlines run: models
 * already read, failed paths, foreign URLs already noted, the stack of open files, and the file
 * and byte budgets. Each CInlineRef is filled in place with its path, canonical path, and either a
 * model or a problem. ResolveInlineSelector turns "House/Door" or "2.1" into a chain of Inlines
 * and a local Viewpoint name, and InlineMap composes the frames along that chain.
 */
#include "scene/read/inline_files.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include "scene/read/budget_source.h"
#include "scene/read/byte_source.h"
#include "scene/model/scene_model_load.h"
#include "scene/read/x3d_xml.h"

namespace {

// Formats a position as "line:column".
std::string At(const CSourcePos& pos) { return std::to_string(pos.line) + ":" + std::to_string(pos.column); }

std::string Folder(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

struct CFollow {
    std::vector<std::string>* notes;
    // A file inlined in several places is loaded once and its model shared through this map.
    std::map<std::string, std::shared_ptr<const CSceneModel>> read;  // by canonical path
    std::set<std::string> failed;   // canonical paths that could not be read: named once
    std::set<std::string> foreign;  // URLs not followed: named once
    std::vector<std::string> open;  // the canonical paths being read, outermost first
    // One byte budget for every Inline file read in this run.
    std::uint64_t bytesLeft = kMaxInlineBytes;
    std::size_t files = 0;

    void Note(const CSceneModel& model, const CInlineRef& ref, const std::string& what) {
        // Prefixes the note with the file and position of the Inline, so it reads
        // "path:line:column: Inline ...".
        notes->push_back(model.path + ":" + At(ref.at) + ": Inline " + what);
    }

    void Follow(CSceneModel& model, int depth) {
        for (CInlineRef& ref : model.inlines) {
            // Each file's URLs are parsed by that file's own encoding, since XML and classic files
            // quote them differently.
            const std::vector<std::string> urls = InlineUrls(ref.url, model.encoding);
            std::string local;
            for (std::string url : urls) {
                if (url.starts_with("file://")) url.erase(0, 7);
                if (url.find("://") != std::string::npos || url.starts_with("urn:") || url.starts_with("data:")) {
                    // Keyed by URL, so a remote URL is noted once for the whole tree and then only
                    // skipped.
                    if (foreign.insert(url).second) Note(model, ref, url + ": not followed (not a local file)");
                    continue;
                }
                // The fragment is dropped, because the whole file is inlined.
                if (const auto hash = url.find('#'); hash != std::string::npos) url.erase(hash);
                if (url.empty()) continue;
                local = url.front() == '/' ? url : Folder(model.path) + url;
                break;
            }
            if (local.empty()) {
                // Tells an empty url field apart from one holding only non-local URLs.
                ref.problem = urls.empty() ? "it names no file" : "it names no local file";
                continue;
            }
            ref.path = local;
            char resolved[PATH_MAX];
            if (realpath(local.c_str(), resolved) == nullptr) {
                ref.problem = local + ": no such file";
                if (failed.insert(local).second) Note(model, ref, ref.problem);
                continue;
            }
            ref.canonical = resolved;
            // A file on the open stack is an enclosing file. The root is pushed by FollowInlines,
            // so a scene that inlines itself also stops here.
            if (std::find(open.begin(), open.end(), ref.canonical) != open.end()) {
                ref.problem = local + " inlines itself again (a loop), read once";
                Note(model, ref, ref.problem);
                continue;
            }
            // A file read before is shared as it is, without loading it or following its Inlines
            // again.
            if (const auto known = read.find(ref.canonical); known != read.end()) {
                ref.model = known->second;
                continue;
            }
            if (failed.count(ref.canonical) != 0) {
                ref.problem = local + " cannot be read";
                continue;
            }
            // depth counts nesting from the root at 0. The limits apply only to files not yet
            // read.
            if (depth >= kMaxInlineDepth || files >= kMaxInlineFiles) {
                ref.problem = local + ": not read, Inlines nest deeper than " + std::to_string(kMaxInlineDepth) +
                              " or bring in more than " + std::to_string(kMaxInlineFiles) + " files";
                Note(model, ref, ref.problem);
                continue;
            }
            // The count goes up before the load, so a file that fails still uses a slot.
            ++files;
            std::string error;
            auto source = OpenByteSource(local, &error);
            auto child = std::make_shared<CSceneModel>();
            // The status stays nonzero when the open failed. The ": " is added then so that
            // ref.problem reads "path: reason", as it does for a load error.
            int status = 1;
            if (!source) {
                error = ": " + error;
            } else {
                status = LoadScene(std::make_unique<CBudgetSource>(std::move(source), bytesLeft,
                                                                   "the Inlines read more than " +
                                                                       std::to_string(kMaxInlineBytes >> 30) + " GiB in all"),
                                   *child, &error, local);
            }
            if (status != 0) {
                ref.problem = local + error;
                failed.insert(ref.canonical);
                Note(model, ref, ref.problem);
                continue;
            }
            // The path is set as reached rather than canonical, so the child's relative URLs
            // resolve against that folder and notes name it that way.
            child->path = local;
            // The child is on the stack only while its own Inlines are followed, which catches
            // loops through it.
            open.push_back(ref.canonical);
            Follow(*child, depth + 1);
            open.pop_back();
            // Stored after the recursion. While the child is being followed, a reference back to
            // it is caught by the open check instead.
            read[ref.canonical] = child;
            ref.model = child;
        }
    }
};

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// More than nine digits gives 0, which FindInline refuses as out of range, and this keeps stoul
// within range. "0007" gives 7.
std::size_t Number(std::string_view text) { return text.size() > 9 ? 0 : std::stoul(std::string(text)); }

// The Inline of model that a path component names: its number among the Inlines, or its DEF name.
const CInlineRef* FindInline(const CSceneModel& model, std::string_view name, std::string* error) {
    // Numbers count from 1 in file order: "2" is the second Inline.
    if (AllDigits(name)) {
        const std::size_t number = Number(name);
        if (number < 1 || number > model.inlines.size()) {
            *error = "there is no Inline " + std::string(name) + " in " + model.path + " (it has " +
                     std::to_string(model.inlines.size()) + ")";
            return nullptr;
        }
        return &model.inlines[number - 1];
    }
    const CInlineRef* found = nullptr;
    std::string where;
    int count = 0;
    for (std::size_t i = 0; i < model.inlines.size(); ++i) {
        if (model.inlines[i].def != name) continue;
        found = &model.inlines[i];
        where += (count++ == 0 ? "" : ", ") + std::to_string(i + 1) + " (" + At(model.inlines[i].at) + ")";
    }
    if (count == 0) {
        *error = "no Inline is named " + std::string(name) + " in " + model.path;
        return nullptr;
    }
    // One file USEd in several places is still one: aiming it is refused for that reason.
    const bool sameFile = std::all_of(model.inlines.begin(), model.inlines.end(), [&](const CInlineRef& r) {
        return r.def != name || r.canonical == found->canonical;
    });
    if (count > 1 && !sameFile) {
        *error = std::string(name) + " names " + std::to_string(count) + " Inlines in " + model.path + ": " + where +
                 "; choose one by its number";
        return nullptr;
    }
    return found;
}

// The inlined Viewpoints named name, as paths ("House/Door", or "2.1" where no DEF names them).
void Candidates(const CSceneModel& model, std::string_view name, const std::string& prefix,
                std::vector<std::string>& out, int depth) {
    // The depth cap keeps a walk over shared or deeply nested models bounded.
    if (depth > kMaxInlineDepth) return;
    for (std::size_t i = 0; i < model.inlines.size(); ++i) {
        const CInlineRef& ref = model.inlines[i];
        if (!ref.model) continue;
        // A step uses the DEF when it is unique among its siblings and the 1-based number
        // otherwise. Two Inlines both DEF'd "House" become "1/" and "2/".
        const std::string step = prefix + (ref.def.empty() || std::count_if(model.inlines.begin(), model.inlines.end(),
                                                                            [&](const CInlineRef& r) { return r.def == ref.def; }) > 1
                                               ? std::to_string(i + 1)
                                               : ref.def) + "/";
        for (const CViewpointNode& node : ref.model->nodes) {
            // Viewpoints inside PROTO bodies are left out.
            if (node.def == name && !node.inProto) out.push_back(step + node.def);
        }
        // Recurses into each read Inline, so deeper matches come out as "House/Room/Door".
        Candidates(*ref.model, name, step, out, depth + 1);
    }
}

void CountPlaces(const CSceneModel& model, const std::string& canonical, std::vector<std::string>& out, int depth) {
    // Lists, as "path:line:column", every Inline in the tree naming the given canonical file,
    // walking shared models again at each place they occur.
    if (depth > kMaxInlineDepth) return;
    for (const CInlineRef& ref : model.inlines) {
        if (ref.canonical == canonical) out.push_back(model.path + ":" + At(ref.at));
        if (ref.model) CountPlaces(*ref.model, canonical, out, depth + 1);
    }
}

}  // namespace

std::vector<std::string> InlineUrls(std::string_view written, CSceneEncoding encoding) {
    // Splits the url field into its quoted strings, where a backslash takes the next character as
    // it is. "\"a.wrl\" \"b.wrl\"" gives two URLs. An XML attribute is decoded first, and the raw
    // text is kept if decoding fails.
    std::string text(written);
    if (encoding == CSceneEncoding::kX3dXml) text = XmlDecodeAttribute(written).value_or(text);
    std::vector<std::string> out;
    std::size_t i = 0;
    while ((i = text.find('"', i)) != std::string::npos) {
        std::string one;
        for (++i; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) ++i;
            one += text[i];
        }
        out.push_back(std::move(one));
        ++i;
    }
    if (out.empty() && encoding == CSceneEncoding::kX3dXml) {
        // An XML attribute may hold one URL unquoted.
        const auto first = text.find_first_not_of(" \t\r\n");
        // Trims the surrounding whitespace and takes the rest as the single URL.
        if (first != std::string::npos) out.push_back(text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first));
    }
    return out;
}

void FollowInlines(CSceneModel& model, std::vector<std::string>* notes) {
    CFollow follow;
    follow.notes = notes;
    char resolved[PATH_MAX];
    // The root goes on the open stack so that an Inline back to it is seen as a loop. If realpath
    // fails it is not pushed.
    if (realpath(model.path.c_str(), resolved) != nullptr) follow.open.emplace_back(resolved);
    follow.Follow(model, 0);
}

int ResolveInlineSelector(const CSceneModel& model, std::string_view selector, CInlineTarget* target,
                          std::string* error) {
    // Returns -1 when the selector does not aim into an Inline, 1 with *error set, and 0 with
    // target filled. A bare number is left to the caller.
    if (AllDigits(selector)) return -1;
    if (selector.find_first_of("/.") == std::string_view::npos) {
        // A plain name: the scene's own Viewpoint, unless it is only in an inlined file, once.
        std::vector<std::string> inlined;
        Candidates(model, selector, "", inlined, 0);
        // A name matched only by the scene's own Viewpoints is left to the caller.
        if (inlined.empty()) return -1;
        int own = 0;
        for (const CViewpointNode& node : model.nodes) own += node.def == selector ? 1 : 0;
        // With one own match and one inlined "House/Door", the count is 2, and both are listed for
        // the user to choose from.
        if (own + inlined.size() > 1) {
            std::string list;
            if (own > 0) list = model.path + (own > 1 ? " (" + std::to_string(own) + " times)" : "");
            for (const std::string& path : inlined) list += (list.empty() ? "" : ", ") + path;
            *error = std::string(selector) + " names " + std::to_string(own + inlined.size()) +
                     " Viewpoints: " + list + "; choose one by its path or number";
            return 1;
        }
        // The single inlined match is resolved through its path. That path contains "/", so this
        // call takes the path branch.
        return ResolveInlineSelector(model, inlined.front(), target, error);
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        // Both "/" and "." separate parts, so "2.1" splits into "2" and "1".
        const std::size_t end = selector.find_first_of("/.", start);
        parts.push_back(selector.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // An empty part comes from "a//b" or from a leading or trailing separator.
    if (std::any_of(parts.begin(), parts.end(), [](std::string_view p) { return p.empty(); })) {
        *error = "'" + std::string(selector) + "' is no path of Inlines and a Viewpoint (House/Door, 2.1)";
        return 1;
    }
    const CSceneModel* in = &model;
    target->chain.clear();
    // Every part but the last names an Inline, walked down from the root. The last part names the
    // Viewpoint inside the innermost file.
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        const CInlineRef* ref = FindInline(*in, parts[k], error);
        if (!ref) return 1;
        if (!ref->model) {
            *error = "the Inline at " + in->path + ":" + At(ref->at) + " was not read: " + ref->problem;
            return 1;
        }
        target->chain.push_back(ref);
        in = ref->model.get();
    }
    target->local = parts.back();
    return 0;
}

std::optional<CAffine> InlineMap(const CSceneModel& model, const CInlineTarget& target, std::string* why) {
    CAffine map;
    const CSceneModel* in = &model;
    std::vector<CAffine> maps;
    for (const CInlineRef* ref : target.chain) {
        CViewpointPlace place;
        place.frame = ref->frame;
        // Each step maps the Inline's frame within the file that contains it, starting from the
        // root scene.
        const auto step = PlaceMap(*in, place, why);
        if (!step) {
            *why = "its Inline at " + in->path + ":" + At(ref->at) + " has no world frame: " + *why;
            return std::nullopt;
        }
        maps.push_back(*step);
        in = ref->model.get();
    }
    // The maps were collected outermost first and are folded from the innermost outward with Then.
    for (auto it = maps.rbegin(); it != maps.rend(); ++it) map = map.Then(*it);
    return map;
}

std::vector<std::string> InlinePlaces(const CSceneModel& model, const std::string& canonical) {
    std::vector<std::string> out;
    CountPlaces(model, canonical, out, 0);
    return out;
}
