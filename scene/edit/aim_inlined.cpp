/*
 * Plans aiming a Viewpoint that lives in an inlined file. It refuses a file inlined in more than
 * one place, then builds the map from that file's world to the scene's and inverts it. It then
 * parses the three camera texts and writes them, carried back into the file's own world, into aim.
 * It returns 0, or 1 with *error set, and touches aim only on success.
 */
#include "scene/edit/aim_inlined.h"

#include "scene/model/viewpoint_world.h"
#include "text/printable.h"

int PlanInlinedAim(const CSceneModel& model, const CInlineTarget& target, const CCameraTexts& camera,
                   const std::string& shown, CInlinedAim* aim, std::string* error) {
    // The last Inline of the chain is the one whose file holds the Viewpoint, so chain must not be
    // empty.
    const CInlineRef& ref = *target.chain.back();
    const std::string file = Printable(ref.path);
    const std::vector<std::string> places = InlinePlaces(model, ref.canonical);
    if (places.size() > 1) {
        std::string list;
        for (const std::string& place : places) list += (list.empty() ? "" : ", ") + Printable(place);
        *error = file + " is inlined in " + std::to_string(places.size()) + " places (" + list +
                 "): aiming its Viewpoint " + Printable(shown) + " would move it in all of them";
        return 1;
    }
    std::string why;
    const auto map = InlineMap(model, target, &why);
    // Inverse gives nothing when the map cannot be inverted, which the message reports as a scale
    // of 0.
    const auto inverse = map ? Inverse(*map) : std::nullopt;
    if (!map || !inverse) {
        *error = "Viewpoint " + Printable(shown) + " cannot be aimed: " + (map ? "its Inline is under a scale of 0" : why);
        return 1;
    }
    CVector3 points[3];
    const std::string* texts[3] = {&camera.position, &camera.target, &camera.up};
    for (int i = 0; i < 3; ++i) {
        if (!points[i].Parse(*texts[i])) {
            *error = std::string(i == 0 ? "position" : i == 1 ? "target" : "up") + ": expected three numbers";
            return 1;
        }
    }
    // Full precision: the file's own aiming rounds once, at the end.
    const auto text = [](const CVector3& v) { return v.Format(17); };
    aim->file = ref.path;
    // Position and target are places and go through Point; up is a direction and goes through
    // Direction.
    aim->local = {text(inverse->Point(points[0])), text(inverse->Point(points[1])), text(inverse->Direction(points[2]))};
    return 0;
}
