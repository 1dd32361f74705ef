#include "preview/viewpoint_entries.h"

#include "geometry/format_number.h"

#include "scene/edit/aim_file.h"
#include "scene/edit/aim_inlined.h"
#include "scene/edit/edit_digits.h"
#include "scene/model/scene_model_load.h"
#include "scene/read/inline_files.h"
#include "text/printable.h"

bool IsInlinedPick(const CViewpointPick& pick) { return pick.index.find('.') != std::string::npos; }

void ListViewpointEntries(CSceneModel& model, const CVector3& center, std::vector<CViewpointPick>& picks,
                          std::vector<CListedViewpoint>& listed, std::vector<int>& autoDigits) {
    // What is not followed the listing says; the list shows what is.
    std::vector<std::string> notes;
    FollowInlines(model, &notes);
    picks = AllViewpointPicks(model);
    for (const CViewpointPick& pick : picks) {
        const CSceneModel* own = &model;
        CInlineTarget target;
        std::string error;
        if (IsInlinedPick(pick) && ResolveInlineSelector(model, pick.path, &target, &error) == 0) {
            own = target.chain.back()->model.get();
        }
        CListedViewpoint entry = ListedViewpoint(*own, pick.local);
        if (own != &model) {
            // "Viewpoint 1 DEF Door, line 3" of its file, as the scene lists it: 1.1, in house.wrl.
            const std::string local = "Viewpoint " + std::to_string(pick.local);
            if (entry.label.rfind(local, 0) == 0) entry.label.replace(0, local.size(), "Viewpoint " + pick.index);
            entry.label += " of " + own->path;
        }
        listed.push_back(std::move(entry));
        const double distance = pick.world ? center.Subtract(pick.world->position).Length() : 0;
        autoDigits.push_back(ViewpointDecimals(*own, pick.local, distance));
    }
}

int AimInlinedEntry(const std::string& scenePath, const CViewpointPick& pick, const CListedViewpoint& listed,
                    const CCameraTexts& camera, const CReplaceOptions& replace, std::string* file, std::string* error) {
    // The scene as it is now: its Transforms and Inlines give the map, and say how often the
    // file is inlined.
    CSceneModel model;
    std::string why;
    if (LoadScene(scenePath, model, &why) != 0) {
        *error = Printable(scenePath) + why;
        return 1;
    }
    std::vector<std::string> notes;
    FollowInlines(model, &notes);
    CInlineTarget target;
    if (ResolveInlineSelector(model, pick.path, &target, &why) != 0) {
        *error = Printable(scenePath) + ": " + why;
        return 1;
    }
    CInlinedAim aim;
    if (PlanInlinedAim(model, target, camera, listed.label, &aim, &why) != 0) {
        *error = Printable(scenePath) + ": " + why;
        return 1;
    }
    // Six decimals in the file's world, trailing zeros dropped: the scale of the Transforms on
    // the way must not cost the digits typed in the scene's.
    const auto shorter = [](const std::string& text) {
        CVector3 v;
        v.Parse(text);
        std::string out;
        for (const double c : {v.x, v.y, v.z}) {
            std::string one = WithoutTrailingZeros(FormatNumber(c, 6));
            if (one == "-0") one = "0";
            out += (out.empty() ? "" : " ") + one;
        }
        return out;
    };
    const CCameraTexts local{shorter(aim.local.position), shorter(aim.local.target), shorter(aim.local.up)};
    *file = aim.file;
    // The file was listed from an earlier read: found again by what identifies it.
    const CChooseViewpoint choose = [&](const CSceneModel& now, std::string* selector, std::string* whyNot) {
        const int found = FindListedViewpoint(now, listed, false, whyNot);
        *selector = std::to_string(found);
        return found > 0;
    };
    const int status = AimChosenViewpointInPlace(aim.file, choose, local, CAimOptions{}, &why, replace);
    if (status != 0) *error = Printable(aim.file) + why;
    return status;
}
