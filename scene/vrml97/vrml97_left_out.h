// A VRML97 scene less what a VRML97 reader would refuse: nodes that are neither VRML97's nor
// PROTOs of the file (a browser's extensions), fields VRML97's nodes lack, Inlines of files that
// are not VRML, and the USEs and ROUTEs of what goes with them. The rest of the text is kept
// byte for byte, and every line where it was, so that a reader's line numbers stay the file's.
// The PROTO instances past the bound on nodes are left out too (scene/vrml97/proto_expansion.h).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "scene/read/scene_events.h"
#include "scene/vrml97/proto_expansion.h"

class CVrml97LeftOut : public CSceneEventsIgnored {
public:
    // all is the scene's text as far as the scanner has read it: it grows while the scan runs.
    // counted: the nodes of the scene's files read before, towards maxNodes.
    explicit CVrml97LeftOut(const std::string& all, long long counted = 0, long long maxNodes = kMaxDrawnNodes)
        : m_all(all), m_expansion(maxNodes, counted), m_maxNodes(maxNodes) {}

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
    // The nodes kept, PROTO bodies counted for each instance, and counted ones.
    long long Nodes() const { return m_expansion.Nodes(); }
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
    bool m_pastBound = false;
    std::set<std::string> m_loops;  // PROTOs used inside their own bodies
    std::vector<CSpan> m_spans;
    int m_protoBodies = 0;
};
