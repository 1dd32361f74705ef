// Fuzzes what reads and edits scene files: the input is a file's bytes, so the format sniffing,
// gzip, UTF-16, the classic scanner and the X3D XML reader all see it as they would see a file.
// An aim (and an added Viewpoint) is then planned on it: an edit that is planned must rewrite the
// scene into one that reads back with the same Viewpoints, every field as it was but those the
// edit set, which read back as the edit wrote them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "scene/edit/aim.h"
#include "scene/edit/rewrite.h"
#include "scene/edit/viewpoint_edits.h"
#include "scene/model/scene_model_load.h"
#include "scene/read/byte_source.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// A folder of this process's own, on a memory file system where there is one, removed at exit.
struct CScratch {
    std::string folder;
    CScratch() {
        folder = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/ovix-fuzz-XXXXXX");
        Require(::mkdtemp(folder.data()) != nullptr);
    }
    ~CScratch() {
        for (const char* name : {"scene", "rewritten"}) ::unlink((folder + "/" + name).c_str());
        ::rmdir(folder.c_str());
    }
};

std::string ScratchPath(const char* name) {
    static const CScratch scratch;
    return scratch.folder + "/" + name;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Require(static_cast<bool>(file));
}

constexpr const char* kFields[] = {"position", "orientation", "fieldOfView", "description",
                                   "centerOfRotation", "nearDistance", "farDistance", "viewAll"};

bool SameField(const CWrittenField& a, const CWrittenField& b) {
    return a.present == b.present && (!a.held || !b.held || a.value == b.value);
}

// The same node, but for the fields the change sets when set is given.
bool SameNode(const CViewpointNode& a, const CViewpointNode& b, const CViewpointChange* set = nullptr) {
    if (a.type != b.type || a.def != b.def || a.inProto != b.inProto) return false;
    for (const char* name : kFields) {
        bool changed = false;
        if (set) {
            for (const CFieldChange& f : set->fields) changed = changed || f.name == name;
        }
        if (!changed && !SameField(a.Field(name), b.Field(name))) return false;
    }
    return true;
}

// The change's numbers read back as written (strings are quoted and escaped by each encoding).
bool CarriesChange(const CViewpointNode& node, const CViewpointChange& change) {
    for (const CFieldChange& f : change.fields) {
        const CWrittenField& field = node.Field(f.name);
        if (!field.present || (!f.isString && field.held && field.value != f.text)) return false;
    }
    return true;
}

// The rewrite of model's file with change reads back as the same scene plus the change.
void CheckEdit(const std::string& path, const CSceneModel& model, const CViewpointChange& change) {
    const CSceneEdits edits = ViewpointEdits(model, change);
    std::string rewritten, error;
    std::unique_ptr<CByteSink> sink = MakeStringSink(&rewritten);
    if (RewriteSceneFile(path, edits, *sink, &error) != 0) return;
    const std::string again = ScratchPath("rewritten");
    WriteFile(again, rewritten);
    CSceneModel check;
    Require(LoadScene(again, check, &error) == 0);
    const bool adds = change.node < 0;
    Require(check.places.size() == model.places.size() + (adds ? 1 : 0));
    Require(check.nodes.size() == model.nodes.size() + (adds ? 1 : 0));
    if (!adds) {
        for (std::size_t i = 0; i < check.nodes.size(); ++i) {
            const bool aimed = static_cast<int>(i) == change.node;
            Require(SameNode(check.nodes[i], model.nodes[i], aimed ? &change : nullptr));
            if (aimed) Require(CarriesChange(check.nodes[i], change));
        }
        return;
    }
    // The new node is one of them; without it, the old ones in their order.
    if (check.nodes.size() > 64) return;  // the search below is quadratic
    bool found = false;
    for (std::size_t added = 0; added < check.nodes.size() && !found; ++added) {
        const CViewpointNode& node = check.nodes[added];
        if (node.def != change.def || !CarriesChange(node, change)) continue;
        bool rest = true;
        for (std::size_t i = 0, old = 0; i < check.nodes.size() && rest; ++i) {
            if (i == added) continue;
            rest = SameNode(check.nodes[i], model.nodes[old++]);
        }
        found = rest;
    }
    Require(found);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = ScratchPath("scene");
    WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
    CSceneModel model;
    std::string error;
    if (LoadScene(path, model, &error) != 0) {
        Require(!error.empty());
        return 0;
    }
    const CCameraTexts camera{"1 2 3", "0 0.5 -1", "0 1 0"};
    CAimOptions options;
    CViewpointChange change;
    if (!model.places.empty() && PlanAim(model, "1", camera, options, &change, &error) == 0) {
        CheckEdit(path, model, change);
    }
    change = {};
    options.def = "Fuzzed";
    if (PlanAdd(model, camera, options, &change, &error) == 0) CheckEdit(path, model, change);
    return 0;
}
