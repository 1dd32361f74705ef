/*
 * Loads a scene and prints its box's min, max, center and size as lines or one JSON object,
 * returning 0 when written, 1 for a scene that fails to load or draws nothing, and 2 for a failed
 * write.
 */
#include "render/scene_bounds.h"

#include <cstdio>

#include "render/scene_renderer.h"
#include "scene/model/viewpoint_pick.h"
#include "text/printable.h"

int PrintSceneBounds(const std::string& scene, bool json) {
    CSceneRenderer renderer;
    std::string error;
    const bool loaded = renderer.LoadFile(scene, error);
    // The renderer's messages are reported even when loading failed, and before the error itself.
    for (const std::string& message : renderer.TakeMessages()) {
        std::fprintf(stderr, "ovix-cli: %s\n", Printable(message).c_str());
    }
    if (!loaded) {
        std::fprintf(stderr, "ovix-cli: %s\n", Printable(error).c_str());
        return 1;
    }
    const auto box = renderer.SceneBox();
    if (!box) {
        std::fprintf(stderr, "ovix-cli: %s: the scene draws nothing, so it has no bounds\n", Printable(scene).c_str());
        return 1;
    }
    const auto [low, high] = *box;
    const std::pair<const char*, CVector3> rows[] = {
        {"min", low}, {"max", high}, {"center", low.Add(high).Scale(0.5)}, {"size", high.Subtract(low)}};
    std::string out;
    for (const auto& [name, value] : rows) {
        const std::string numbers = ShortTriple(value);
        if (!json) {
            out += std::string(name) + " " + numbers + "\n";
            continue;
        }
        std::string list = numbers;
        // Each space becomes ", ", so the next search starts two past it, after the inserted comma
        // and space: "1 2 3" becomes "1, 2, 3".
        for (std::size_t at = list.find(' '); at != std::string::npos; at = list.find(' ', at + 2)) {
            list.replace(at, 1, ", ");
        }
        // The first row opens the object and each later one is joined by a comma.
        out += std::string(out.empty() ? "{" : ", ") + "\"" + name + "\": [" + list + "]";
    }
    if (json) out += "}\n";
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::perror("ovix-cli: cannot write the output");
        return 2;
    }
    return 0;
}
