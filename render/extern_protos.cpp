/*
 * Serves as Coin's EXTERNPROTO callback while alive. Fetch reads each URL in turn through
 * CSceneFiles and returns the first matching PROTO. When none gives one, it reads a PROTO text
 * with the declared interface and an empty Group body. The interfaces come from the paths given to
 * Declare, which are scanned for their EXTERNPROTO declarations only once a fetch falls back.
 * Everything read is kept referenced until TakeKept hands it out or the destructor releases it.
 */
#include "render/extern_protos.h"

#include <Inventor/SbString.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/lists/SbStringList.h>
#include <Inventor/misc/SoProto.h>
#include <Inventor/nodes/SoSeparator.h>

#include <map>
#include <set>
#include <string_view>

#include "render/scene_files.h"
#include "scene/read/byte_source.h"
#include "scene/read/format.h"
#include "scene/read/scan_scene.h"
#include "scene/read/scene_events.h"

namespace {

// The EXTERNPROTO declarations of a file; nothing else is kept.
class CDeclarations : public CSceneEventsIgnored {
public:
    std::vector<CExternProtoText> found;
    void ExternProto(const CExternProtoText& declaration) override { found.push_back(declaration); }
};

// A value of each type for the stand-in's fields; they are never drawn.
const char* DefaultValue(std::string_view type) {
    // Only single-value types are listed, and every MF type gets an empty list. An unlisted type
    // gives null, and then Fetch makes no PROTO.
    static const std::map<std::string_view, const char*> kDefaults = {
        {"SFBool", "FALSE"},    {"SFColor", "0 0 0"},     {"SFFloat", "0"},  {"SFImage", "0 0 0"},
        {"SFInt32", "0"},       {"SFNode", "NULL"},       {"SFRotation", "0 0 1 0"},
        {"SFString", "\"\""},   {"SFTime", "0"},          {"SFVec2f", "0 0"}, {"SFVec3f", "0 0 0"},
    };
    if (type.starts_with("MF")) return "[ ]";
    const auto it = kDefaults.find(type);
    return it != kDefaults.end() ? it->second : nullptr;
}

// With no name, as for a URL without '#', the first PROTO is taken. Only the root's direct
// children are searched.
SoProto* FindProto(SoSeparator* root, std::string_view name) {
    for (int i = 0; i < root->getNumChildren(); ++i) {
        SoNode* child = root->getChild(i);
        if (!child->isOfType(SoProto::getClassTypeId())) continue;
        auto* proto = static_cast<SoProto*>(child);
        if (name.empty() || proto->getProtoName().getString() == name) return proto;
    }
    return nullptr;
}

}  // namespace

struct CExternProtoFetcher::CState {
    CSceneFiles* files = nullptr;
    std::vector<SoBase*> kept;
    std::vector<std::string> messages;
    std::vector<CExternProtoText> declared;
    std::vector<std::string> toScan;  // read for their declarations only when one is needed
    std::set<std::string> scanned;

    void Scan(const std::string& path) {
        if (!scanned.insert(path).second) return;
        std::string error;
        std::unique_ptr<CByteSource> source = files->OpenSource(path, &error);
        CSceneEncoding encoding = CSceneEncoding::kVrml97;
        if (source) source = PeekSceneEncoding(std::move(source), &encoding, &error);
        if (!source) return;
        CDeclarations declarations;
        CScanError scanError;
        ScanScene(*source, encoding, declarations, scanError);  // what it found before any error
        for (CExternProtoText& d : declarations.found) declared.push_back(std::move(d));
    }

    SoSeparator* Read(SoInput& input) {
        // readAll returns an unreferenced root. This ref is released by the destructor, or passes
        // to the caller with TakeKept.
        SoSeparator* root = SoDB::readAll(&input);
        if (root == nullptr) return nullptr;
        root->ref();
        kept.push_back(root);
        return root;
    }

    SoProto* Fetch(const SbString* urls, int count) {
        std::vector<std::string> wanted;
        for (int i = 0; i < count; ++i) {
            const std::string url = urls[i].getString();
            wanted.push_back(url);
            const auto hash = url.find('#');
            // The text after '#' names the PROTO in the file; for example, "shapes.wrl#Box" looks
            // for a PROTO named Box.
            const std::string name = hash == std::string::npos ? std::string() : url.substr(hash + 1);
            // Through our own reading: a file of this scene's own that names itself is not
            // followed, and the file is guarded as the scene is.
            SoSeparator* root = files->ReadReferenced(url, "EXTERNPROTO", false);
            if (root == nullptr) continue;
            // The root is kept even when it holds no matching PROTO, and the loop moves on to the
            // next URL.
            kept.push_back(root);
            if (SoProto* proto = FindProto(root, name)) return proto;
        }
        // None could be read: an empty PROTO of the declared interface stands in.
        while (!toScan.empty()) {
            const std::string path = std::move(toScan.back());
            toScan.pop_back();
            Scan(path);
        }
        const CExternProtoText* declaration = nullptr;
        // The URL list must equal Coin's list, in order. When several declarations match, the last
        // one gathered wins.
        for (const CExternProtoText& d : declared) {
            if (d.urls == wanted) declaration = &d;
        }
        if (declaration == nullptr) return nullptr;
        // For example, Box [ field SFFloat size ] becomes "PROTO Box [ field SFFloat size 0 ] {
        // Group { } }". eventIn and eventOut entries carry no value.
        std::string text = "#VRML V2.0 utf8\nPROTO " + declaration->name + " [";
        for (const CExternProtoText::CField& field : declaration->fields) {
            text += " " + field.keyword + " " + field.type + " " + field.name;
            if (field.keyword == "field" || field.keyword == "exposedField") {
                const char* value = DefaultValue(field.type);
                if (value == nullptr) return nullptr;
                text += std::string(" ") + value;
            }
        }
        text += " ] { Group { } }\n";
        SoInput input;
        input.setBuffer(text.data(), text.size());
        SoSeparator* root = Read(input);
        SoProto* proto = root != nullptr ? FindProto(root, declaration->name) : nullptr;
        if (proto == nullptr) return nullptr;
        std::string listed;
        for (const std::string& url : wanted) listed += (listed.empty() ? "" : ", ") + url;
        messages.push_back("EXTERNPROTO " + declaration->name + ": no URL gives it (" + listed +
                           "); its instances are drawn as nothing");
        return proto;
    }
};

namespace {

SoProto* FetchExternProto(SoInput*, const SbString* urls, const int count, void* closure) {
    return static_cast<CExternProtoFetcher::CState*>(closure)->Fetch(urls, count);
}

}  // namespace

// Registers with files, which then calls Declare for each file it reads, and with Coin's fetch
// callback, passing m_state as the closure.
CExternProtoFetcher::CExternProtoFetcher(CSceneFiles& files) : m_state(std::make_unique<CState>()) {
    m_state->files = &files;
    files.SetProtoFetcher(this);
    SoProto::setFetchExternProtoCallback(FetchExternProto, m_state.get());
}

void CExternProtoFetcher::Declare(const std::string& path) { m_state->toScan.push_back(path); }

// Both registrations are undone before the kept roots are unreferenced. Roots already handed out
// by TakeKept are the caller's to unref.
CExternProtoFetcher::~CExternProtoFetcher() {
    SoProto::setFetchExternProtoCallback(nullptr, nullptr);
    m_state->files->SetProtoFetcher(nullptr);
    for (SoBase* base : m_state->kept) base->unref();
}

std::vector<SoBase*> CExternProtoFetcher::TakeKept() {
    std::vector<SoBase*> out;
    out.swap(m_state->kept);  // with their references
    return out;
}

std::vector<std::string> CExternProtoFetcher::TakeMessages() {
    std::vector<std::string> out;
    out.swap(m_state->messages);
    return out;
}
