// A reader copies a PROTO's body for each of its instances as it reads them, so ten PROTOs, each
// using the one before it ten times, are 10^10 nodes made before the scene could be looked at.
// They are counted on the text instead, as it is scanned: a PROTO's size is the nodes of its
// body, an instance of another PROTO counting as that one's size; every node read (bodies too,
// for they are made as well) adds to the scene's count, and a node that would take the count past
// the bound is not kept, nor what it holds. Standard library only.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// Nodes drawn (DEF/USE counted once per way down) or made (PROTO bodies copied) in one scene.
inline constexpr long long kMaxDrawnNodes = 1'000'000;

class CProtoExpansion {
public:
    // counted: the nodes of the scene's files read before this one.
    explicit CProtoExpansion(long long maxNodes, long long counted = 0) : m_max(maxNodes), m_total(counted) {}

    enum class CVerdict {
        kKept,
        kPastBound,  // it would take the count past the bound
        kLoop,       // an instance of a PROTO inside its own body
    };
    // A node opens, one not inside a node that is left out already.
    CVerdict BeginNode(std::string_view type);
    // An EXTERNPROTO's body is in another file: size is what an instance makes, counted on that
    // file by whoever can read it (1 when none can).
    void ExternProto(std::string_view name, long long size = 1);
    void BeginProtoBody(std::string_view name) { m_bodies.push_back({std::string(name), 0}); }
    void EndProtoBody();

    // The nodes kept, in all, counted ones included.
    long long Nodes() const { return m_total; }
    // The nodes an instance of a PROTO or EXTERNPROTO declared outside any body makes, by name,
    // and the first of them in the file (a URL without #Name names that one).
    const std::map<std::string, long long, std::less<>>& TopSizes() const { return m_top; }
    const std::string& FirstTop() const { return m_firstTop; }

private:
    struct CBody {
        std::string name;
        long long nodes;
    };
    long long m_max;
    long long m_total;
    std::map<std::string, long long, std::less<>> m_sizes;  // a PROTO's name: its body's nodes
    std::vector<CBody> m_bodies;                           // the bodies open, outermost first
    std::map<std::string, long long, std::less<>> m_top;
    std::string m_firstTop;
};
