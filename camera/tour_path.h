// A camera tour: key cameras (position, target, up) joined by smooth curves, and the animation
// a VRML/X3D browser plays for it. Positions and targets each follow a centripetal Catmull-Rom
// curve through their keys, except where consecutive keys look at one target: there the camera
// goes round it, at the keys' distance. The up turns evenly from key to key. Time is a fraction
// from 0 to 1.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "geometry/axis_angle.h"
#include "geometry/vector3.h"

struct CTourKey {
    CVector3 position, target, up;
};

class CTourPath {
public:
    // At least two keys, each with its position apart from its target. A tour whose last key
    // equals its first is closed: the curves run on smoothly through that key. Keys are spaced in
    // time by the length of the path of the camera (or of its target, where that moves more), so
    // that it moves at an even speed; with evenTime each key gets an equal share of the time.
    CTourPath(std::vector<CTourKey> keys, bool evenTime);

    const std::vector<CTourKey>& Keys() const { return keys_; }
    bool Closed() const { return closed_; }
    // The time fraction at which the camera passes key i.
    double KeyFraction(std::size_t i) const { return keyFractions_[i]; }
    // The camera on its curves at time fraction f in [0, 1].
    CTourKey At(double f) const;
    // The camera at parameter u in [0, 1] of segment s (from key s to key s + 1).
    CTourKey OnSegment(std::size_t s, double u) const;

private:
    // Where segment s's keys look at one target: the offset from it at parameter u, going round
    // it (azimuth about the keys' up, polar angle and distance on one smooth curve through the
    // keys). Nothing where the targets differ, or the keys' ups do.
    std::optional<CVector3> RoundPosition(std::size_t s, double u) const;

    static constexpr int kLengthSteps = 64;  // chords a segment is measured by
    std::vector<CTourKey> keys_;
    bool closed_ = false;
    std::vector<double> keyFractions_;
    // Each key camera's turn as a unit quaternion (w, x, y, z), each on the side of the one before.
    std::vector<std::array<double, 4>> turns_;
    std::vector<CVector3> ups_;  // each key's up as the solver takes it, unit length
    // Per segment, kLengthSteps + 1 running lengths from 0; the time within a segment follows them.
    std::vector<std::vector<double>> lengths_;
};

// The keys a browser interpolates: positions linearly, orientations along the shorter arc, at
// increasing time fractions from 0 to 1.
struct CTourAnimation {
    std::vector<double> fractions;
    std::vector<CVector3> positions;
    std::vector<CAxisAngle> orientations;
    // The decimals the text needs to keep the bound below (or --digits' N for all three).
    int fractionDecimals = 4;
    int positionDecimals = 2;
    int orientationDecimals = 4;
    // Segments (from key s to s + 1) where the bound cannot be kept: the view passes along the
    // up, where the camera has no roll to keep.
    std::vector<std::size_t> unboundSegments;
};

// How far, in degrees, the played camera may look away from the target of its instant, and how
// far (seen from the target) it may stray from its curve.
inline constexpr double kTourBoundDegrees = 0.1;

// Samples the path as densely as the bound needs, where it needs it: an interval is halved until,
// between its ends, the interpolated camera is within half the bound of the path's camera (the
// other half is left to rounding the text). Orientations come from the precise solver, each
// written with the sign nearest the one before, so consecutive keys are less than pi apart and
// browsers that take the shorter arc and those that do not play the same turn. digits, when
// given, is the decimals of every number written.
CTourAnimation BuildTourAnimation(const CTourPath& path, std::optional<int> digits = std::nullopt);

// Whether every number of the animation is finite. Keys beyond about 1e154 overflow the squared
// lengths the curves are spaced by, and the path cannot be computed: such a tour is refused, never
// written with nan in it.
bool IsFinite(const CTourAnimation& animation);

// The animation's unbound segments that a user is to be told of: those whose two keys each have a
// roll of their own (a key whose up lies along its view, or is zero, is told of by itself).
std::vector<std::size_t> SegmentsThatLoseTheRoll(const CTourPath& path, const CTourAnimation& animation);

// The fewest decimals, from low up to 9, with which v is written so that it reads back as v.
int DecimalsToReadBack(double v, int low);

struct CTourFields;
// The interpolators' key and value texts for the tour writers (calc/tour_writer.h), each number
// with the animation's decimals.
void SetTourKeyTexts(const CTourAnimation& animation, CTourFields& fields);
