/*
 * Resolves an EXTERNPROTO declaration to a PROTO body by reading the first local file among its
 * URLs. That file is scanned with a scratch model builder whose own extern reader calls back into
 * Read, so EXTERNPROTOs inside it resolve the same way. Each file's PROTO map, or the reason it
 * failed, is cached by canonical path. The open_ stack catches loops, while files_ and bytesLeft_
 * bound the files and bytes that all reads of this object take together. An empty returned string
 * means *body was filled; anything else is the reason it was not.
 */
#include "scene/read/extern_proto_files.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "scene/read/budget_source.h"
#include "scene/read/byte_source.h"
#include "scene/read/format.h"
#include "scene/read/inline_files.h"
#include "scene/read/scan_scene.h"

namespace {

// Keeps the trailing slash so a relative URL can be appended directly: "dir/a.wrl" gives "dir/",
// and "a.wrl" gives "".
std::string Folder(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string CExternProtoFiles::Read(const std::string& fromFile, const CExternProtoText& declaration,
                                    CProtoDefinition* body) {
    // The byte budget is set on the first call only and then just drawn down, so nested and later
    // reads by this object all share one allowance.
    if (!started_) {
        started_ = true;
        bytesLeft_ = kMaxInlineBytes;
    }
    // The first URL that is a local file; those before it that are not are said.
    std::string local, name, foreign;
    // The URL is taken by value so that stripping its scheme and fragment leaves the declaration
    // untouched.
    for (std::string url : declaration.urls) {
        if (url.starts_with("file://")) url.erase(0, 7);
        if (url.find("://") != std::string::npos || url.starts_with("urn:") || url.starts_with("data:")) {
            // Only the first non-local URL is kept, as the reason given when no URL is local.
            if (foreign.empty()) foreign = url + " is not a local file";
            continue;
        }
        std::string wanted;
        // The fragment picks the PROTO by name: "lib.wrl#Chair" reads lib.wrl and looks up Chair
        // there.
        if (const auto hash = url.find('#'); hash != std::string::npos) {
            wanted = url.substr(hash + 1);
            url.erase(hash);
        }
        // A URL that was only "#Name" has no file part and is passed over.
        if (url.empty()) continue;
        local = url.front() == '/' ? url : Folder(fromFile) + url;
        name = wanted;
        break;
    }
    if (local.empty()) return foreign.empty() ? "it names no file" : foreign;
    char resolved[PATH_MAX];
    // realpath follows symlinks and "..", so different spellings of one file share one cache entry
    // and one loop check.
    if (realpath(local.c_str(), resolved) == nullptr) return local + ": no such file";
    const std::string canonical = resolved;
    // A path already on open_ is an enclosing file in the current chain of reads, so reading it
    // again would not end.
    if (std::find(open_.begin(), open_.end(), canonical) != open_.end()) {
        return local + " is being read already (a loop of EXTERNPROTOs)";
    }
    auto known = read_.find(canonical);
    if (known == read_.end()) {
        // The limits apply only to files not yet cached. Depth is the size of open_, so a chain of
        // nested EXTERNPROTO files counts level by level.
        if (open_.size() >= static_cast<std::size_t>(kMaxInlineDepth) || files_ >= kMaxInlineFiles) {
            return local + ": not read, EXTERNPROTOs nest deeper than " + std::to_string(kMaxInlineDepth) +
                   " or bring in more than " + std::to_string(kMaxInlineFiles) + " files";
        }
        // The count goes up before the open, so a file that fails still uses a slot.
        ++files_;
        CFile file;
        std::string error;
        CSceneEncoding encoding = CSceneEncoding::kVrml97;
        std::unique_ptr<CByteSource> source = OpenByteSource(local, &error);
        if (source) {
            // The budget wrapper sits below the encoding peek, so the peeked header bytes are
            // charged too.
            source = PeekSceneEncoding(std::make_unique<CBudgetSource>(std::move(source), bytesLeft_,
                                                                       "the EXTERNPROTOs read more than " +
                                                                           std::to_string(kMaxInlineBytes >> 30) +
                                                                           " GiB in all"),
                                       &encoding, &error);
        }
        if (!source) {
            file.problem = local + ": " + error;
        } else {
            // Only the PROTOs of the file are kept; its Viewpoints are not the scene's.
            CSceneModel scratch;
            scratch.encoding = encoding;
            CSceneModelBuilder builder(scratch);
            // The callback captures local rather than canonical, so relative URLs inside this file
            // resolve against the folder it was reached through.
            builder.SetExternReader([this, local](const CExternProtoText& inner, CProtoDefinition* innerBody) {
                return Read(local, inner, innerBody);
            });
            CScanError scanError;
            // The path is pushed only for the length of the scan, so the recursive Read calls made
            // during it see this file as open. It is popped whether or not the scan succeeds.
            open_.push_back(canonical);
            const bool scanned = ScanScene(*source, encoding, builder, scanError);
            open_.pop_back();
            if (scanned) {
                file.protos = builder.Protos();
                file.first = builder.FirstProto();
            } else {
                // A failure is cached like a success, so later declarations naming the same file
                // get the same reason without reading it again.
                file.problem = local + ScanErrorText(scanError);
            }
        }
        // The canonical key is still absent here, because any nested read of this same file stops
        // at the open_ check before it can insert the key.
        known = read_.emplace(canonical, std::move(file)).first;
    }
    const CFile& file = known->second;
    if (!file.problem.empty()) return file.problem;
    // With no "#Name", the file's first PROTO is used.
    const std::string& wanted = name.empty() ? file.first : name;
    const auto found = file.protos.find(wanted);
    // A PROTO that is itself external in that file is not returned. When it carries a reason of
    // its own, that reason is passed up.
    if (found == file.protos.end() || found->second.external) {
        if (found != file.protos.end() && !found->second.externWhy.empty()) return found->second.externWhy;
        return wanted.empty() ? local + " defines no PROTO" : local + " defines no PROTO " + wanted;
    }
    *body = found->second;
    return {};
}
