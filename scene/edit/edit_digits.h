// How many decimals a number written into a user's scene gets. The calculator's two decimals are
// for printing; an edit of a file must not lose what was typed, nor what the file already holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "geometry/axis_angle.h"
#include "scene/model/scene_model.h"

// The decimals a number token was written with: "0.135" 3, "10" 0, "1.5e-3" 4 (the exponent
// counted in), at most 17. A token that is no plain number counts 0.
int TokenDecimals(std::string_view token);
// TokenDecimals of each token of a typed triple, in order (fewer when it has fewer tokens).
std::vector<int> TextDecimals(std::string_view text);
// The largest of them, 0 for none.
int MostDecimals(std::string_view text);

// A number for a scene file: FormatNumber with that many decimals, a zero never written "-0".
std::string SceneNumber(double value, int decimals);
// An orientation for a scene file: the fewest decimals, at least 2, with which a camera turned by
// what is written looks (and rolls) less than kOrientationTolerance away from one turned by
// exact: its target then moves by less than that share of its distance. No "-0".
inline constexpr double kOrientationTolerance = 1e-6;
std::string SceneOrientation(const CAxisAngle& exact);

// The decimals the Preview's Auto takes for a scene: those of its Viewpoints' own position,
// orientation and fieldOfView numbers, at least 2, at most 9.
int SceneDecimals(const CSceneModel& model);
// Auto for the Viewpoint listed as number, its Target targetDistance away: SceneDecimals, and
// more where the calculator's rounded Position, Target and Up would turn its camera by as much as
// its orientation's last written digit (a small scene, a far-written orientation); at most 9.
int ViewpointDecimals(const CSceneModel& model, int number, double targetDistance);

// A typed triple with the zeros after its last significant decimal dropped ("0.13500" "0.135",
// "2.000" "2"): what a person meant, not what a fixed number of decimals made of it.
std::string WithoutTrailingZeros(std::string_view text);
