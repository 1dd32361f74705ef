// A VRML97 scene less what a VRML97 reader would refuse: nodes that are neither VRML97's nor
// PROTOs of the file (a browser's extensions), fields VRML97's nodes lack, Inlines of files that
// are not VRML, and the USEs and ROUTEs of what goes with them. The rest of the text is kept
// byte for byte, and every line where it was, so that a reader's line numbers stay the file's.
// The PROTO instances past the bound on nodes are left out too (scene/vrml97/proto_expansion.h).
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "scene/read/scene_events.h"
#include "scene/vrml97/proto_expansion.h"

// The nodes an instance of an EXTERNPROTO makes, counted on the file its URLs name; 1 when
// none can be read (its instances are drawn as nothing).
using CExternProtoSize = std::function<long long(const CExternProtoText&)>;

class CVrml97LeftOut : public CSceneEventsIgnored {
public:
    // all is the scene's text as far as the scanner has read it: it grows while the scan runs.
    // counted: the nodes of the scene's files read before, towards maxNodes. Without
    // externSize an EXTERNPROTO's instance is one node.
    explicit CVrml97LeftOut(const std::string& all, long long counted = 0, long long maxNodes = kMaxDrawnNodes,
                            CExternProtoSize externSize = {})
        : m_all(all), m_expansion(maxNodes, counted), m_maxNodes(maxNodes), m_externSize(std::move(externSize)) {}

    void BeginNode(std::string_view type, std::string_view def, const CSourcePos& at,
                   std::uint64_t insertOffset) override;
    void Field(const CFieldText& field) override;
    void EndNode(const CSourcePos& at, std::uint64_t endOffset) override;
    void UseNode(std::string_view name, const CSourcePos& at) override;
    void ExternProto(const CExternProtoText& declaration) override;
    void BeginProtoBody(std::string_view protoName, const CSourcePos& at) override;
    void EndProtoBody(const CSourcePos& at) override;

    // What was left out, sorted, each once ("Effect", "Box.solid", "Inline \"car.glb\"").
    std::vector<std::string> LeftOut() const { return {m_leftOut.begin(), m_leftOut.end()}; }
    // One line for each bound that was hit: nodes past the count, a PROTO inside its own body.
    std::vector<std::string> Limits() const;
    // The bound on nodes was hit: the last of Limits() says so.
    bool PastBound() const { return m_pastBound; }
    // The nodes kept, PROTO bodies counted for each instance, and counted ones.
    long long Nodes() const { return m_expansion.Nodes(); }
    // What an instance of each PROTO or EXTERNPROTO declared at the top makes, and the first.
    const std::map<std::string, long long, std::less<>>& ProtoSizes() const { return m_expansion.TopSizes(); }
    const std::string& FirstProto() const { return m_expansion.FirstTop(); }
    // The whole scanned text less what was left out; call after the scan.
    std::string Text() const;

private:
    struct CFrame {
        std::string type;
        std::string nodeField;  // the field whose nodes come next
        std::uint64_t begin = 0;
        bool inLeftOut = false;  // this node or one around it is left out
        bool leftOut = false;    // this very node is
        bool inlineElsewhere = false;  // an Inline whose URLs name no VRML file
        std::string firstUrl;
        const char* replacement = "";
    };
    struct CSpan {
        std::uint64_t begin, end;
        const char* replacement;  // NULL where a field must still hold a node
    };

    const char* Replacement(std::uint64_t at) const;

    const std::string& m_all;
    std::vector<CFrame> m_stack;
    std::set<std::string, std::less<>> m_protos;
    std::set<std::string, std::less<>> m_goneDefs;
    std::set<std::string> m_leftOut;
    CProtoExpansion m_expansion;
    long long m_maxNodes;
    CExternProtoSize m_externSize;
    bool m_pastBound = false;
    std::set<std::string> m_loops;  // PROTOs used inside their own bodies
    std::vector<CSpan> m_spans;
    int m_protoBodies = 0;
};
