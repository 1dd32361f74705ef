/*
 * Loads a rewritten scene into a fresh model and accepts it only if it parses, lists the expected
 * number of Viewpoints and passes the edit's own check. A failure's reason starts with the
 * rewrite's name.
 */
#include "scene/edit/read_back.h"

#include "scene/model/scene_model_load.h"

bool ReadsBack(std::unique_ptr<CByteSource> source, const std::string& name, const CReadBack& expected,
               std::string* why, const std::string& path) {
    CSceneModel check;
    // prepare runs before the load, so the scan sees the watched names.
    if (expected.prepare) expected.prepare(check);
    std::string error;
    if (LoadScene(std::move(source), check, &error, path) != 0) {
        // ": reason" or ":41:7: expected ...", after the name of what was read.
        *why = name + error;
        return false;
    }
    if (check.places.size() != expected.places) {
        *why = name + " lists " + std::to_string(check.places.size()) + " Viewpoints instead of " +
               std::to_string(expected.places);
        return false;
    }
    // With no check given, a matching count is enough.
    return !expected.check || expected.check(check, why);
}
