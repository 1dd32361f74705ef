// Where a Viewpoint stands in the world: the affine maps of the Transforms around it, the camera
// frame an orientation gives, and back from a world camera to a Viewpoint's own fields. Worked
// in long double, rotations through quaternions and atan2, so that a chain of Transforms does
// not cost the digits the listing prints.
#pragma once

#include <optional>
#include <string>

#include "geometry/axis_angle.h"
#include "geometry/vector3.h"
#include "scene/model/scene_model.h"

struct CAffine {
    long double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // the linear part, row-major
    long double t[3] = {0, 0, 0};

    CAffine Then(const CAffine& outer) const;  // outer applied after this
    CVector3 Point(const CVector3& p) const;
    CVector3 Direction(const CVector3& d) const;  // linear part only, normalized
};

// The Transform's map from its children's coordinates to its parent's:
// T x C x R x SR x S x -SR x -C.
CAffine FrameMap(const CSceneFrame& frame);

// The map from the place's own coordinates to the world, or nothing with *why set: under a
// Billboard, or a Transform whose fields could not be read.
std::optional<CAffine> PlaceMap(const CSceneModel& model, const CViewpointPlace& place, std::string* why);

struct CWorldCamera {
    CVector3 position;
    CVector3 direction;  // unit
    CVector3 up;         // unit
    // The +y of the frame the Viewpoint stands in, in the world (unit): the world's up for a
    // viewer that keeps the world level, as a browser's gravity is the bound Viewpoint's +y.
    CVector3 frameUp{0, 1, 0};
};

// VRML's unrotated camera (looking down -z, +y up) turned by orientation, then mapped. An axis
// of zero length is no turn, as browsers take it.
CWorldCamera WorldCamera(const CAffine& map, const CVector3& position, const CAxisAngle& orientation);

// How far the linear part is from a rotation times one positive scale: the largest relative
// difference between its columns' lengths, or cosine between two of them; 0 for an exact one,
// infinity for a singular, mirroring or non-finite one. Only under a similarity does an
// orientation survive the map.
long double SimilarityError(const CAffine& map);
// Up to this a scale counts as uniform (exporters write 15.599998 15.600000 15.599999); a
// camera is then aimed through NearestSimilarity.
inline constexpr long double kUniformScaleTolerance = 1e-5L;
// Below this the difference is rounding: the map is used as it is.
inline constexpr long double kSimilarityRounding = 1e-9L;
// The rotation times one scale nearest the linear part (its orthogonal polar factor times the
// cube root of its determinant), with the same translation. For a map with SimilarityError
// within kUniformScaleTolerance.
CAffine NearestSimilarity(const CAffine& map);
// The inverse of a map whose linear part is invertible; nothing when it is singular.
std::optional<CAffine> Inverse(const CAffine& map);

// The rotation that turns VRML's unrotated camera to look from position towards target with up
// above it, as an axis and angle (angle in [0, pi], the zero turn as 1 0 0 0). Nothing when
// position equals target or up is parallel to the view.
std::optional<CAxisAngle> LookAtOrientation(const CVector3& position, const CVector3& target,
                                            const CVector3& up);
