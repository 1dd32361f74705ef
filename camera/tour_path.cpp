#include "camera/tour_path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <stdexcept>
#include <string>

#include "calc/camera_frame.h"
#include "calc/precise_orientation.h"
#include "calc/tour_writer.h"
#include "calc/view_orientation.h"
#include "camera/catmull_rom.h"
#include "geometry/format_number.h"

namespace {

bool SameKey(const CTourKey& a, const CTourKey& b) {
    return a.position.IsEqual(b.position) && a.target.IsEqual(b.target) && a.up.IsEqual(b.up);
}

// A unit quaternion as four plain numbers; (w, x, y, z).
struct CQuat {
    double w, x, y, z;
    CQuat Negated() const { return {-w, -x, -y, -z}; }
    static CQuat Of(const std::array<double, 4>& q) { return {q[0], q[1], q[2], q[3]}; }
    std::array<double, 4> Array() const { return {w, x, y, z}; }
    double Dot(const CQuat& b) const { return w * b.w + x * b.x + y * b.y + z * b.z; }
};

CQuat FromAxisAngle(const CAxisAngle& r) {
    const CVector3 axis = ScaledNormalized(r.axis);
    const double s = std::sin(r.angle / 2);
    return {std::cos(r.angle / 2), axis.x * s, axis.y * s, axis.z * s};
}

// The angle of the turn from a to b, exact also for tiny turns (where acos of the dot is not).
double TurnBetween(const CQuat& a, CQuat b) {
    if (a.Dot(b) < 0) b = b.Negated();
    const double dw = a.w - b.w, dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    const double chord = std::sqrt(dw * dw + dx * dx + dy * dy + dz * dz);
    return 4.0 * std::asin(std::min(1.0, chord / 2));
}

// Spherical interpolation from a to b as written (no change of sign), as a browser plays it.
CQuat Slerp(const CQuat& a, const CQuat& b, double t) {
    const double dot = std::clamp(a.Dot(b), -1.0, 1.0);
    const double theta = std::acos(dot);
    double wa = 1.0 - t, wb = t;
    if (theta > 1e-9) {
        wa = std::sin((1.0 - t) * theta) / std::sin(theta);
        wb = std::sin(t * theta) / std::sin(theta);
    }
    CQuat q{wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z};
    const double n = std::sqrt(q.Dot(q));
    return {q.w / n, q.x / n, q.y / n, q.z / n};
}

// VRML's unrotated up, 0 1 0, turned by the unit quaternion q: v + 2w (r x v) + 2 r x (r x v).
CVector3 TurnedUp(const CQuat& q) {
    const CVector3 r(q.x, q.y, q.z), v(0.0, 1.0, 0.0);
    const CVector3 rv = r.Cross(v);
    return v.Add(rv.Scale(2.0 * q.w)).Add(r.Cross(rv).Scale(2.0));
}

// The up the solver takes, made unit: the calculator reads an up equal to the target as 0 1 0.
CVector3 KeyUp(const CTourKey& key) {
    const CVector3 up = key.up.IsEqual(key.target) ? CVector3(0.0, 1.0, 0.0) : key.up;
    const CVector3 unit = ScaledNormalized(up);
    return std::isfinite(unit.x) ? unit : up;
}

// From unit a to unit b along the great circle; nothing (NaN) when they are opposite.
CVector3 SlerpDirection(const CVector3& a, const CVector3& b, double t) {
    const double theta = std::atan2(a.Cross(b).Length(), a.Dot(b));
    if (theta < 1e-9) return a;
    if (theta > std::numbers::pi - 1e-6) return {NAN, NAN, NAN};
    return a.Scale(std::sin((1.0 - t) * theta) / std::sin(theta)).Add(b.Scale(std::sin(t * theta) / std::sin(theta)));
}

// Whether two keys look at one target: a camera orbiting it, which goes round it.
bool SameTarget(const CTourKey& a, const CTourKey& b) {
    const double size = std::max({a.position.Subtract(a.target).Length(), b.position.Subtract(b.target).Length(),
                                  a.target.Length() * 1e-6});
    return a.target.Subtract(b.target).Length() <= 1e-12 * size;
}

// Where a camera is round its target, about a unit axis: azimuth from e1 toward e2, polar angle
// from the axis, distance.
struct CRound {
    double azimuth, polar, distance;
};

CRound RoundOf(const CTourKey& key, const CVector3& axis, const CVector3& e1, const CVector3& e2) {
    const CVector3 offset = key.position.Subtract(key.target);
    const double along = offset.Dot(axis);
    const CVector3 side = offset.Subtract(axis.Scale(along));
    return {std::atan2(side.Dot(e2), side.Dot(e1)), std::atan2(side.Length(), along), offset.Length()};
}

// Within this of a pole a camera's azimuth is not its own: it takes its neighbour's.
constexpr double kPoleAzimuth = 1e-9;

CQuat KeyTurn(const CTourKey& key) { return FromAxisAngle(PreciseOrientation(key.position, key.target, key.up)); }

CVector3 Lerp(const CVector3& a, const CVector3& b, double t) { return a.Add(b.Subtract(a).Scale(t)); }

}  // namespace

int DecimalsToReadBack(double v, int low) {
    for (int d = low; d < 9; ++d) {
        if (std::strtod(FormatNumber(v, d).c_str(), nullptr) == v) return d;
    }
    return 9;
}

CTourPath::CTourPath(std::vector<CTourKey> keys, bool evenTime) : keys_(std::move(keys)) {
    if (keys_.size() < 2) throw std::invalid_argument("a tour needs at least two keys");
    closed_ = keys_.size() >= 3 && SameKey(keys_.front(), keys_.back());
    for (const CTourKey& key : keys_) {
        CQuat turn = KeyTurn(key);
        if (!turns_.empty() && turn.Dot(CQuat::Of(turns_.back())) < 0.0) turn = turn.Negated();
        turns_.push_back(turn.Array());
        ups_.push_back(KeyUp(key));
    }
    const std::size_t segments = keys_.size() - 1;
    lengths_.resize(segments);
    std::vector<double> weights(segments);
    double total = 0.0;
    for (std::size_t s = 0; s < segments; ++s) {
        std::vector<double>& run = lengths_[s];
        run.assign(kLengthSteps + 1, 0.0);
        CTourKey before = OnSegment(s, 0.0);
        for (int i = 1; i <= kLengthSteps; ++i) {
            const CTourKey now = OnSegment(s, static_cast<double>(i) / kLengthSteps);
            const double step = std::max(now.position.Subtract(before.position).Length(),
                                         now.target.Subtract(before.target).Length());
            run[static_cast<std::size_t>(i)] = run[static_cast<std::size_t>(i - 1)] + step;
            before = now;
        }
        weights[s] = run.back();
        total += run.back();
    }
    // A tour that only rolls has no length: even time, then.
    if (evenTime || !(total > 0.0) || !std::isfinite(total)) {
        std::fill(weights.begin(), weights.end(), 1.0);
        total = static_cast<double>(segments);
    }
    keyFractions_.assign(keys_.size(), 0.0);
    double sum = 0.0;
    for (std::size_t s = 0; s < segments; ++s) {
        sum += weights[s];
        keyFractions_[s + 1] = sum / total;
    }
    keyFractions_.back() = 1.0;
}

CTourKey CTourPath::OnSegment(std::size_t s, double u) const {
    const std::size_t n = keys_.size();
    const CTourKey& k1 = keys_[s];
    const CTourKey& k2 = keys_[s + 1];
    // The neighbours: the next key round a closed tour, else the end key mirrored.
    auto before = [&](auto member) {
        if (s > 0) return keys_[s - 1].*member;
        if (closed_) return keys_[n - 2].*member;
        return (k1.*member).Scale(2.0).Subtract(k2.*member);
    };
    auto after = [&](auto member) {
        if (s + 2 < n) return keys_[s + 2].*member;
        if (closed_) return keys_[1].*member;
        return (k2.*member).Scale(2.0).Subtract(k1.*member);
    };
    CTourKey key;
    if (const std::optional<CVector3> round = RoundPosition(s, u)) {
        // Looking at one target, the camera goes round it, and the target stays.
        key.target = u == 0.0 ? k1.target : u == 1.0 ? k2.target : Lerp(k1.target, k2.target, u);
        key.position = u == 0.0 ? k1.position : u == 1.0 ? k2.position : key.target.Add(*round);
    } else {
        key.position = CentripetalPoint(before(&CTourKey::position), k1.position, k2.position,
                                        after(&CTourKey::position), u);
        key.target = CentripetalPoint(before(&CTourKey::target), k1.target, k2.target, after(&CTourKey::target), u);
    }
    // The requested up turns evenly from key to key, so one up for all keys stays that up. Two
    // opposite ups give no way to turn: then the up of the shorter turn from one key camera to the
    // next, which rolls evenly.
    key.up = u == 0.0 ? k1.up : u == 1.0 ? k2.up : SlerpDirection(ups_[s], ups_[s + 1], u);
    if (!std::isfinite(key.up.x)) key.up = TurnedUp(Slerp(CQuat::Of(turns_[s]), CQuat::Of(turns_[s + 1]), u));
    return key;
}

std::optional<CVector3> CTourPath::RoundPosition(std::size_t s, double u) const {
    const std::size_t n = keys_.size();
    const CTourKey& k1 = keys_[s];
    const CTourKey& k2 = keys_[s + 1];
    if (!SameTarget(k1, k2)) return std::nullopt;
    // Round the keys' up, as an orbit turns; keys that roll apart have no one axis to go round.
    const CVector3 axis = ups_[s];
    if (!std::isfinite(axis.x) || axis.Cross(ups_[s + 1]).Length() > 1e-9 || axis.Dot(ups_[s + 1]) < 0) {
        return std::nullopt;
    }
    const CVector3 e1 = std::abs(axis.x) < 0.6 ? axis.Cross(CVector3(1, 0, 0)).Normalized()
                                               : axis.Cross(CVector3(0, 1, 0)).Normalized();
    const CVector3 e2 = axis.Cross(e1);
    // The neighbours where they look at the same target too: the next key round a closed tour.
    const CTourKey* before = s > 0 ? &keys_[s - 1] : closed_ ? &keys_[n - 2] : nullptr;
    const CTourKey* after = s + 2 < n ? &keys_[s + 2] : closed_ ? &keys_[1] : nullptr;
    if (before && !SameTarget(*before, k1)) before = nullptr;
    if (after && !SameTarget(*after, k2)) after = nullptr;
    CRound r1 = RoundOf(k1, axis, e1, e2), r2 = RoundOf(k2, axis, e1, e2);
    const auto atPole = [](const CRound& r) { return r.polar < kPoleAzimuth || r.polar > std::numbers::pi - kPoleAzimuth; };
    if (atPole(r1)) r1.azimuth = r2.azimuth;
    if (atPole(r2)) r2.azimuth = r1.azimuth;
    // Each azimuth the shorter way round from the one before it.
    const auto next = [](double from, double to) { return from + std::remainder(to - from, 2 * std::numbers::pi); };
    r2.azimuth = next(r1.azimuth, r2.azimuth);
    // Smooth through the keys: the azimuth, polar angle and distance on one curve, the angles in
    // lengths at the keys' distance so that the knots follow how far the camera goes.
    const double scale = std::max((r1.distance + r2.distance) / 2, 1e-300);
    const auto point = [scale](const CRound& r) { return CVector3(r.azimuth * scale, r.polar * scale, r.distance); };
    const CVector3 p1 = point(r1), p2 = point(r2);
    CVector3 p0 = p1.Scale(2).Subtract(p2), p3 = p2.Scale(2).Subtract(p1);
    if (before) {
        CRound r0 = RoundOf(*before, axis, e1, e2);
        if (atPole(r0)) r0.azimuth = r1.azimuth;
        r0.azimuth = next(r1.azimuth, r0.azimuth);
        p0 = point(r0);
    }
    if (after) {
        CRound r3 = RoundOf(*after, axis, e1, e2);
        if (atPole(r3)) r3.azimuth = r2.azimuth;
        r3.azimuth = next(r2.azimuth, r3.azimuth);
        p3 = point(r3);
    }
    const CVector3 at = CentripetalPoint(p0, p1, p2, p3, u);
    const double azimuth = at.x / scale;
    // Never past a pole, nor closer than the nearer key.
    const double polar = std::clamp(at.y / scale, 0.0, std::numbers::pi);
    const double distance = std::max(at.z, std::min(r1.distance, r2.distance) * 0.5);
    const CVector3 across = e1.Scale(std::cos(azimuth)).Add(e2.Scale(std::sin(azimuth)));
    return axis.Scale(std::cos(polar)).Add(across.Scale(std::sin(polar))).Scale(distance);
}

CTourKey CTourPath::At(double f) const {
    f = std::clamp(f, 0.0, 1.0);
    const auto next = std::upper_bound(keyFractions_.begin(), keyFractions_.end(), f);
    std::size_t s = next == keyFractions_.begin() ? 0 : static_cast<std::size_t>(next - keyFractions_.begin()) - 1;
    if (s >= lengths_.size()) return keys_.back();
    const double share = (f - keyFractions_[s]) / (keyFractions_[s + 1] - keyFractions_[s]);
    const std::vector<double>& run = lengths_[s];
    if (!(run.back() > 0.0) || !std::isfinite(share)) return OnSegment(s, std::isfinite(share) ? share : 0.0);
    // The parameter where that share of the segment's length is covered.
    const double length = share * run.back();
    const auto step = std::upper_bound(run.begin(), run.end(), length);
    const std::size_t i = std::min<std::size_t>(std::max<std::ptrdiff_t>(step - run.begin(), 1), kLengthSteps);
    const double piece = run[i] - run[i - 1];
    const double within = piece > 0.0 ? (length - run[i - 1]) / piece : 0.0;
    return OnSegment(s, (static_cast<double>(i - 1) + std::clamp(within, 0.0, 1.0)) / kLengthSteps);
}

namespace {

constexpr double kHalfBound = kTourBoundDegrees / 2 * std::numbers::pi / 180;
// Tests between two samples: the error of a linear and a spherical interpolation has one hump,
// which these find to well within the bound.
constexpr int kProbes = 5;
constexpr int kMaxDepth = 24;

struct CSample {
    double f;
    CVector3 position;
    CQuat orientation;
};

CSample SampleAt(const CTourPath& path, double f) {
    const CTourKey key = path.At(f);
    return {f, key.position, FromAxisAngle(PreciseOrientation(key.position, key.target, key.up))};
}

// Whether the browser's camera between a and b stays within half the bound of the path's.
bool CloseEnough(const CTourPath& path, const CSample& a, const CSample& b) {
    // A quarter turn at most between samples: far from where the shorter arc becomes ambiguous.
    if (TurnBetween(a.orientation, b.orientation) > std::numbers::pi / 2) return false;
    // The solver's quaternions change sign where the angle passes pi; the keys will not.
    const CQuat to = a.orientation.Dot(b.orientation) < 0.0 ? b.orientation.Negated() : b.orientation;
    for (int k = 1; k <= kProbes; ++k) {
        const double t = static_cast<double>(k) / (kProbes + 1);
        const CTourKey wanted = path.At(a.f + (b.f - a.f) * t);
        const CVector3 played = Lerp(a.position, b.position, t);
        const double distance = wanted.target.Subtract(wanted.position).Length();
        // Off the curve, as seen from the target: a polyline would show as corners.
        if (played.Subtract(wanted.position).Length() > distance * std::tan(kHalfBound)) return false;
        const CQuat exact = FromAxisAngle(PreciseOrientation(played, wanted.target, wanted.up));
        if (TurnBetween(Slerp(a.orientation, to, t), exact) > kHalfBound) return false;
    }
    return true;
}

// False where no number of samples keeps the bound: the view passes along the up there.
bool Refine(const CTourPath& path, const CSample& a, const CSample& b, int depth, std::vector<CSample>& out) {
    if (CloseEnough(path, a, b)) {
        out.push_back(b);
        return true;
    }
    if (depth == kMaxDepth) {
        out.push_back(b);
        return false;
    }
    const CSample middle = SampleAt(path, (a.f + b.f) / 2);
    const bool first = Refine(path, a, middle, depth + 1, out);
    return Refine(path, middle, b, depth + 1, out) && first;
}

// Axis and angle of q with the axis on the side of the previous key's; a zero turn keeps that axis.
CAxisAngle NearestAxisAngle(const CQuat& q, const CVector3& previousAxis) {
    const double s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (s == 0.0) return {previousAxis, q.w > 0 ? 0.0 : 2 * std::numbers::pi};
    CVector3 axis(q.x / s, q.y / s, q.z / s);
    double angle = 2.0 * std::atan2(s, q.w);
    if (axis.Dot(previousAxis) < 0.0) {
        axis = axis.Negate();
        angle = -angle;
    }
    return {axis, angle};
}

}  // namespace

std::vector<std::size_t> SegmentsThatLoseTheRoll(const CTourPath& path, const CTourAnimation& animation) {
    const auto rolls = [&path](std::size_t i) {
        const CTourKey& key = path.Keys()[i];
        return (FindPreciseFallbacks(key.position, key.target, key.up) & (kZeroUp | kUpAlongView)) == 0;
    };
    std::vector<std::size_t> told;
    for (const std::size_t s : animation.unboundSegments) {
        if (rolls(s) && rolls(s + 1)) told.push_back(s);
    }
    return told;
}

CTourAnimation BuildTourAnimation(const CTourPath& path, std::optional<int> digits) {
    CTourAnimation animation;
    std::vector<CSample> samples{SampleAt(path, 0.0)};
    for (std::size_t i = 1; i < path.Keys().size(); ++i) {
        const CSample end = SampleAt(path, path.KeyFraction(i));
        if (end.f > samples.back().f && !Refine(path, samples.back(), end, 0, samples)) {
            animation.unboundSegments.push_back(i - 1);
        }
    }

    CVector3 axis(0.0, 1.0, 0.0);
    CQuat previous = samples.front().orientation;
    double nearest = INFINITY;  // the closest the camera comes to its target
    double shortest = 1.0;      // the shortest time between samples
    double fastest = 0.0;       // the fastest the view turns or the camera moves, per unit of time
    for (std::size_t i = 0; i < samples.size(); ++i) {
        CQuat q = samples[i].orientation;
        if (q.Dot(previous) < 0.0) q = q.Negated();
        const CAxisAngle r = NearestAxisAngle(q, axis);
        axis = r.axis;
        previous = q;
        animation.fractions.push_back(samples[i].f);
        animation.positions.push_back(samples[i].position);
        animation.orientations.push_back(r);
        const CTourKey key = path.At(samples[i].f);
        nearest = std::min(nearest, key.target.Subtract(key.position).Length());
        if (i > 0) {
            const double dt = samples[i].f - samples[i - 1].f;
            shortest = std::min(shortest, dt);
            const double moved = samples[i].position.Subtract(samples[i - 1].position).Length() /
                                 key.target.Subtract(key.position).Length();
            fastest = std::max(fastest, std::max(TurnBetween(samples[i - 1].orientation, samples[i].orientation), moved) / dt);
        }
    }

    if (digits) {
        animation.positionDecimals = animation.orientationDecimals = *digits;
    } else {
        // The keys' own decimals, at least two, and enough that rounding turns the view to the
        // target by less than 0.04 degrees; with the sampling's 0.05 and the orientation's 0.005
        // that stays inside the bound.
        int decimals = 2;
        for (const CTourKey& key : path.Keys()) {
            for (const double v : {key.position.x, key.position.y, key.position.z}) decimals = std::max(decimals, DecimalsToReadBack(v, decimals));
        }
        const double allowed = nearest * std::tan(0.8 * kHalfBound);
        while (decimals < 17 && 0.5 * std::sqrt(3.0) * std::pow(10.0, -decimals) > allowed) ++decimals;
        animation.positionDecimals = decimals;
        // An axis component or the angle off by 0.00005 turns the view by at most about 0.005 degrees.
        animation.orientationDecimals = 4;
    }
    // Times in order, and so close to their own that a key shown that much early or late is off
    // by less than 0.01 degrees.
    int fractionDecimals = std::max(4, digits.value_or(0));
    const auto off = [](int decimals) { return 0.5 * std::pow(10.0, -decimals); };
    while (fractionDecimals < 17 && (off(fractionDecimals) > shortest / 4 ||
                                     off(fractionDecimals) * fastest > 0.01 * std::numbers::pi / 180)) {
        ++fractionDecimals;
    }
    animation.fractionDecimals = fractionDecimals;
    return animation;
}

bool IsFinite(const CTourAnimation& animation) {
    const auto finite = [](const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    for (std::size_t i = 0; i < animation.fractions.size(); ++i) {
        const CAxisAngle& r = animation.orientations[i];
        if (!std::isfinite(animation.fractions[i]) || !finite(animation.positions[i]) || !finite(r.axis) ||
            !std::isfinite(r.angle)) {
            return false;
        }
    }
    return !animation.fractions.empty();
}

void SetTourKeyTexts(const CTourAnimation& animation, CTourFields& fields) {
    fields.keys.clear();
    fields.positions.clear();
    fields.orientations.clear();
    for (std::size_t i = 0; i < animation.fractions.size(); ++i) {
        fields.keys.push_back(FormatNumber(animation.fractions[i], animation.fractionDecimals));
        fields.positions.push_back(animation.positions[i].Format(animation.positionDecimals));
        fields.orientations.push_back(animation.orientations[i].Format(animation.orientationDecimals));
    }
}
