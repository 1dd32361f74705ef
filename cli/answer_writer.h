// What ovix-cli writes for one camera, or for one orientation with --inverse, with the options
// applied: the same code for the arguments and for every batch line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "geometry/axis_angle.h"
#include "geometry/vector3.h"

// A batch line's own DEF name and description, which stand in for --description.
struct CLineNames {
    std::optional<std::string> defName;
    std::optional<std::string> description;
};

class CAnswerWriter {
public:
    explicit CAnswerWriter(const CCliOptions& options);

    // The Viewpoint line and its line break, from texts already in the number format.
    void AppendViewpoint(std::string& out, std::string_view position, std::string_view orientation,
                         std::string_view target, const CLineNames* names = nullptr) const;
    // The same from the camera's numbers: the texts are written with the chosen decimals.
    void AppendCamera(std::string& out, const CVector3& position, const CVector3& target,
                      const CVector3& up, const CLineNames* names = nullptr);
    // "direction X Y Z up X Y Z" and a line break, and an empty text; or, appending nothing,
    // what is wrong with the orientation (an axis of zero length, an angle that is not finite).
    std::string_view AppendInverse(std::string& out, const CAxisAngle& orientation) const;

private:
    bool plain_;  // the calculator's VRML line: two decimals, no --digits, no optional field
    bool x3d_;
    bool centerOfRotation_;
    int decimals_;
    // The calculator's solver, or the precise one when --digits was given.
    CAxisAngle (*solve_)(const CVector3& position, const CVector3& target, const CVector3& up);
    std::optional<std::string> fieldOfView_;  // already written by the number rule
    std::optional<std::string> description_;
    std::optional<std::string> orthoEdges_, near_, far_;  // written by the number rule
    bool viewAll_ = false;
    // Reused from camera to camera, so that they keep their storage.
    std::string position_, orientation_, target_;
};
