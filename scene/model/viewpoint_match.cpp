/*
 * Records what identifies a listed Viewpoint and finds that Viewpoint again in a file that may
 * have changed since. ListedViewpoint captures one listing entry's DEF name, description, one-line
 * position, type and label. ReadFileVersion gives the stamp and a content digest, which tell
 * whether the file is the very one that was listed. FindListedViewpoint then keeps the number or
 * searches the new model for the single matching node.
 */
#include "scene/model/viewpoint_match.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "scene/model/listing.h"

namespace {

// Numbers of a field on one line, so that a re-indented file still matches.
std::string Numbers(const CWrittenField& field, const CViewpointNode& node, std::string_view name) {
    // A field that is absent, or too long to be kept, is compared by its type's default text in
    // place of a value.
    return OneLine(field.present && field.held ? std::string_view(field.value) : DefaultFieldText(node.type, name));
}

// The listing's heading with the kind before the number: `Viewpoint 2 DEF Side, line 3: "Side"`.
std::string Label(const CSceneModel& model, int number) {
    const std::string heading = ListingHeading(model, static_cast<std::size_t>(number - 1));
    const std::string& type = model.nodes[static_cast<std::size_t>(model.places[static_cast<std::size_t>(number - 1)].node)].type;
    // Drops as many leading characters of the heading as the number, one separator and the type
    // take, then puts the type and number in front: for number 2 and type Viewpoint, 11 characters
    // go.
    return type + " " + std::to_string(number) + heading.substr(std::to_string(number).size() + 1 + type.size());
}

}  // namespace

bool ReadFileVersion(const std::string& path, CFileVersion* version, std::string* error) {
    // The stamp is written first; the digest is set only after the whole file was read, so on a
    // failure version->digest keeps its old value.
    if (!ReadFileStamp(path, &version->stamp, error)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    // FNV-1a: a change of content, not an attacker, is what it must notice.
    std::uint64_t digest = 14695981039346656037ULL;
    // Reads in 64 KiB chunks; an empty file leaves the digest at its starting value.
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried, not reported.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        // Each byte is XORed in before the multiply, the FNV-1a order.
        for (ssize_t i = 0; i < got; ++i) digest = (digest ^ buffer[static_cast<std::size_t>(i)]) * 1099511628211ULL;
    }
    ::close(fd);
    version->digest = digest;
    return true;
}

CListedViewpoint ListedViewpoint(const CSceneModel& model, int number) {
    const CViewpointPlace& place = model.places[static_cast<std::size_t>(number - 1)];
    const CViewpointNode& node = model.nodes[static_cast<std::size_t>(place.node)];
    CListedViewpoint listed;
    listed.number = number;
    listed.def = node.def;
    listed.hasDescription = node.description.present;
    if (listed.hasDescription) listed.description = DescriptionText(node.description, model.encoding);
    listed.position = Numbers(node.position, node, "position");
    listed.type = node.type;
    listed.label = Label(model, number);
    return listed;
}

int FindListedViewpoint(const CSceneModel& now, const CListedViewpoint& listed, bool unchanged,
                        std::string* error) {
    // A number outside the new places is not trusted even when unchanged; it falls through to the
    // search.
    if (unchanged && listed.number >= 1 && static_cast<std::size_t>(listed.number) <= now.places.size()) {
        return listed.number;
    }
    // One candidate per node: the places of a USEd node are one Viewpoint to aim.
    std::vector<int> candidates;  // listing numbers, the node's first place
    std::vector<int> seen;
    for (std::size_t i = 0; i < now.places.size(); ++i) {
        const CViewpointPlace& place = now.places[i];
        const CViewpointNode& node = now.nodes[static_cast<std::size_t>(place.node)];
        if (node.inProto) continue;
        bool same;
        // With a DEF name, only the name counts; without one, only nodes that also lack a DEF are
        // compared, by type, by whether and what description, and by position.
        if (!listed.def.empty()) {
            same = node.def == listed.def;
        } else {
            same = node.def.empty() && node.type == listed.type && node.description.present == listed.hasDescription &&
                   (!listed.hasDescription || DescriptionText(node.description, now.encoding) == listed.description) &&
                   Numbers(node.position, node, "position") == listed.position;
        }
        if (!same) continue;
        bool counted = false;
        // A node USEd in several places gives one candidate, numbered by its first place in file
        // order.
        for (const int node_ : seen) counted = counted || node_ == place.node;
        if (counted) continue;
        seen.push_back(place.node);
        candidates.push_back(static_cast<int>(i + 1));
    }
    // Zero or several matches are refused, so nothing is written to a guessed node.
    if (candidates.size() == 1) return candidates.front();
    const std::string what = listed.label + " as listed";
    if (candidates.empty()) {
        *error = "the file changed since it was listed and " + what + " is no longer in it: nothing was written";
        return 0;
    }
    std::string which;
    // "A, B or C".
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // No separator comes before the first name, " or " before the last, and ", " before the
        // others.
        which += i == 0 ? "" : i + 1 == candidates.size() ? " or " : ", ";
        which += Label(now, candidates[i]);
    }
    *error = "the file changed since it was listed and " + what + " could be " + which +
             ": nothing was written; choose one again";
    return 0;
}
