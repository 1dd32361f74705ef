/*
 * Builds the affine maps that carry a Viewpoint's coordinates out to the world, working in long
 * double throughout. FrameMap composes one Transform's fields into a map, PlaceMap chains those
 * maps from the innermost frame outward through Then, and WorldCamera sends a position and
 * orientation through such a map to give a world camera. SimilarityError and NearestSimilarity
 * judge, and then straighten, a map whose linear part is almost a rotation times one scale.
 * Inverse undoes a map, and LookAtOrientation goes back from a look-at to an axis-angle. Values
 * stay in the long double CVec until ToVector, the one place they drop to double.
 */
#include "scene/model/viewpoint_world.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using L = long double;

// The working vector of every helper here; CVector3 enters through Of and leaves through ToVector.
struct CVec {
    L x = 0, y = 0, z = 0;
};

CVec Of(const CVector3& v) { return {v.x, v.y, v.z}; }
CVector3 ToVector(const CVec& v) {
    return {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
}
L Dot(const CVec& a, const CVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
CVec Cross(const CVec& a, const CVec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
L Length(const CVec& a) { return std::sqrt(Dot(a, a)); }
CVec Scaled(const CVec& a, L s) { return {a.x * s, a.y * s, a.z * s}; }
CVec Minus(const CVec& a, const CVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Rotation matrix of an axis-angle; a zero axis is the identity.
CAffine Rotation(const CAxisAngle& r) {
    CAffine out;
    const CVec axis = Of(r.axis);
    const L length = Length(axis);
    if (length == 0 || r.angle == 0) return out;
    // The axis is normalized here, so it need not be unit length: 0 0 2 turns the same as 0 0 1.
    const CVec n = Scaled(axis, 1 / length);
    const L c = std::cos(static_cast<L>(r.angle));
    const L s = std::sin(static_cast<L>(r.angle));
    const L k = 1 - c;
    // Rodrigues' formula: for axis 0 0 1 and angle pi/2, c = 0, s = 1 and k = 1, so the first
    // column becomes 0 1 0 and +x turns to +y.
    out.m[0][0] = c + n.x * n.x * k;
    out.m[0][1] = n.x * n.y * k - n.z * s;
    out.m[0][2] = n.x * n.z * k + n.y * s;
    out.m[1][0] = n.y * n.x * k + n.z * s;
    out.m[1][1] = c + n.y * n.y * k;
    out.m[1][2] = n.y * n.z * k - n.x * s;
    out.m[2][0] = n.z * n.x * k - n.y * s;
    out.m[2][1] = n.z * n.y * k + n.x * s;
    out.m[2][2] = c + n.z * n.z * k;
    return out;
}

// sign -1 gives the opposite translation, which FrameMap uses for its -C step.
CAffine Translation(const CVector3& v, L sign = 1) {
    CAffine out;
    out.t[0] = sign * v.x;
    out.t[1] = sign * v.y;
    out.t[2] = sign * v.z;
    return out;
}

CAffine Scale(const CVector3& s) {
    CAffine out;
    out.m[0][0] = s.x;
    out.m[1][1] = s.y;
    out.m[2][2] = s.z;
    return out;
}

// Only the linear part is transposed and t stays zero; for a rotation the transpose is its
// inverse, which is how FrameMap gets -SR.
CAffine Transposed(const CAffine& a) {
    CAffine out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out.m[i][j] = a.m[j][i];
    }
    return out;
}

// Multiplies a row-major 3x3 by a column vector; it serves both CAffine's m and the matrix Inverse
// builds.
CVec Apply(const long double m[3][3], const CVec& v) {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

}  // namespace

// The result maps p to outer(this(p)): its linear part is outer.m times m, and its translation is
// outer.m times t plus outer.t. For example, Translation(1,0,0).Then(Scale(2,2,2)) sends the
// origin to 2 0 0.
CAffine CAffine::Then(const CAffine& outer) const {
    CAffine out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out.m[i][j] = outer.m[i][0] * m[0][j] + outer.m[i][1] * m[1][j] + outer.m[i][2] * m[2][j];
        }
        out.t[i] = outer.m[i][0] * t[0] + outer.m[i][1] * t[1] + outer.m[i][2] * t[2] + outer.t[i];
    }
    return out;
}

CVector3 CAffine::Point(const CVector3& p) const {
    const CVec v = Apply(m, Of(p));
    return ToVector({v.x + t[0], v.y + t[1], v.z + t[2]});
}

// The translation is dropped, because directions do not move with it. The result is normalized, so
// a scaling map still yields a unit vector.
CVector3 CAffine::Direction(const CVector3& d) const {
    const CVec v = Apply(m, Of(d));
    return ToVector(Scaled(v, 1 / Length(v)));
}

CAffine FrameMap(const CSceneFrame& f) {
    // scaleOrientation is built once and used twice, its transpose before the scale and itself
    // after, so the scale acts along the rotated axes.
    const CAffine so = Rotation(f.scaleOrientation);
    // Applied to a point in this order: -C, -SR, S, SR, R, C, T.
    return Translation(f.center, -1)
        .Then(Transposed(so))
        .Then(Scale(f.scale))
        .Then(so)
        .Then(Rotation(f.rotation))
        .Then(Translation(f.center))
        .Then(Translation(f.translation));
}

std::optional<CAffine> PlaceMap(const CSceneModel& model, const CViewpointPlace& place, std::string* why) {
    CAffine map;
    // Chain lists the frames from the outermost in. Reversed iteration with Then therefore puts
    // the innermost frame's map first on a point and the outermost's last.
    const auto chain = model.Chain(place);
    // Innermost first: each frame's map is applied after the ones inside it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const CSceneFrame& frame = **it;
        const std::string at = std::to_string(frame.at.line) + ":" + std::to_string(frame.at.column);
        // A Billboard anywhere in the chain refuses the whole map, and the first offending frame
        // found from the inside gives the message.
        if (frame.kind == CSceneFrame::Kind::kBillboard) {
            *why = "it is under a Billboard (at " + at + "), which turns it with the viewer: it has no fixed world frame";
            return std::nullopt;
        }
        // A kNoFrame frame carries its own message in problem, which is passed on as it is.
        if (frame.kind == CSceneFrame::Kind::kNoFrame) {
            *why = frame.problem;
            return std::nullopt;
        }
        if (!frame.problem.empty()) {
            *why = "the Transform around it at " + at + " cannot be read: " + frame.problem;
            return std::nullopt;
        }
        map = map.Then(FrameMap(frame));
    }
    return map;
}

CWorldCamera WorldCamera(const CAffine& map, const CVector3& position, const CAxisAngle& orientation) {
    // The orientation turns VRML's default view along -z and up along +y, and both are then mapped
    // as directions. frameUp is the mapped +y of the Viewpoint's own frame, without the
    // orientation.
    const CAffine r = Rotation(orientation);
    const CVec direction = Apply(r.m, {0, 0, -1});
    const CVec up = Apply(r.m, {0, 1, 0});
    CWorldCamera out;
    out.position = map.Point(position);
    out.direction = map.Direction(ToVector(direction));
    out.up = map.Direction(ToVector(up));
    out.frameUp = map.Direction(CVector3(0, 1, 0));
    return out;
}

namespace {

L Determinant(const long double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

}  // namespace

long double SimilarityError(const CAffine& a) {
    const L det = Determinant(a.m);
    // A determinant that is not positive, or not finite, is refused before the column tests; this
    // covers singular and mirroring maps and NaN.
    if (!(det > 0) || !std::isfinite(det)) return INFINITY;
    CVec c[3];
    L length[3];
    for (int j = 0; j < 3; ++j) {
        c[j] = {a.m[0][j], a.m[1][j], a.m[2][j]};
        length[j] = Length(c[j]);
    }
    const L longest = std::max({length[0], length[1], length[2]});
    const L shortest = std::min({length[0], length[1], length[2]});
    // The relative spread of the column lengths: lengths 2, 2 and 2.2 give 0.2 / 2.2, about 0.091.
    L error = (longest - shortest) / longest;
    for (const auto& [i, j] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
        // The error grows to the largest absolute cosine between two columns, which is 0 when they
        // are perpendicular. The result is the worse of the two measures.
        error = std::max(error, std::fabs(Dot(c[i], c[j])) / (length[i] * length[j]));
    }
    return error;
}

CAffine NearestSimilarity(const CAffine& a) {
    const L scale = std::cbrt(Determinant(a.m));
    // Newton's iteration for the polar factor, Q <- (Q + Q^-T) / 2: from a matrix this close to
    // a rotation it converges quadratically, a few steps to long double's last bits.
    CAffine q;
    // Dividing by the cube root of the determinant gives q determinant 1. A uniform scale of 2 has
    // det 8 and scale 2, so q starts as the rotation itself.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) q.m[i][j] = a.m[i][j] / scale;
    }
    for (int step = 0; step < 8; ++step) {
        const auto inverse = Inverse(q);
        // If q becomes singular, the iteration stops and keeps the last q.
        if (!inverse) break;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) q.m[i][j] = (q.m[i][j] + inverse->m[j][i]) / 2;
        }
    }
    CAffine out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out.m[i][j] = q.m[i][j] * scale;
        // The scale is put back and the translation is copied unchanged, so the map still sends
        // the origin to the same place.
        out.t[i] = a.t[i];
    }
    return out;
}

std::optional<CAffine> Inverse(const CAffine& a) {
    const auto& m = a.m;
    const L det = Determinant(m);
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    CAffine out;
    out.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    out.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    out.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    out.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    // The inverse's translation is -M^-1 t, so applying Inverse(a) after a returns every point to
    // itself.
    const CVec t = Apply(out.m, {a.t[0], a.t[1], a.t[2]});
    out.t[0] = -t.x;
    out.t[1] = -t.y;
    out.t[2] = -t.z;
    return out;
}

std::optional<CAxisAngle> LookAtOrientation(const CVector3& position, const CVector3& target,
                                            const CVector3& up) {
    const CVec view = Minus(Of(target), Of(position));
    const L viewLength = Length(view);
    // The negated test also fails on a NaN length, not only on zero.
    if (!(viewLength > 0)) return std::nullopt;
    const CVec f = Scaled(view, 1 / viewLength);
    const CVec side = Cross(f, Of(up));
    const L sideLength = Length(side);
    const L upLength = Length(Of(up));
    // The cross product's length relative to up's is the sine between the view and up. Below 1e-12
    // the side axis is too unreliable, and no orientation is returned.
    if (!(upLength > 0) || !(sideLength > 1e-12L * upLength)) return std::nullopt;
    const CVec x = Scaled(side, 1 / sideLength);
    // x, y and z form the camera's right-handed basis. x is the right side and y is the up
    // recomputed perpendicular to f, even when the given up is not. z points backwards, because
    // the unrotated camera looks down -z.
    const CVec y = Cross(x, f);
    const CVec z = Scaled(f, -1);
    // Columns x, y, z; the quaternion by the largest of its four squares (Shepperd).
    const L m00 = x.x, m11 = y.y, m22 = z.z;
    const L m21 = y.z, m12 = z.y, m02 = z.x, m20 = x.z, m10 = x.y, m01 = y.x;
    L w, qx, qy, qz;
    const L trace = m00 + m11 + m22;
    // The branch picks the largest of 1 + trace and 1 + 2·m_ii - trace, so the square root and the
    // division by s never work on a small number. Looking down -z with +y up gives the identity:
    // trace is 3, s = 4, w = 1, and the rest are 0.
    if (trace >= m00 && trace >= m11 && trace >= m22) {
        const L s = std::sqrt(1 + trace) * 2;
        w = s / 4;
        qx = (m21 - m12) / s;
        qy = (m02 - m20) / s;
        qz = (m10 - m01) / s;
    } else if (m00 >= m11 && m00 >= m22) {
        const L s = std::sqrt(1 + m00 - m11 - m22) * 2;
        w = (m21 - m12) / s;
        qx = s / 4;
        qy = (m01 + m10) / s;
        qz = (m02 + m20) / s;
    } else if (m11 >= m22) {
        const L s = std::sqrt(1 + m11 - m00 - m22) * 2;
        w = (m02 - m20) / s;
        qx = (m01 + m10) / s;
        qy = s / 4;
        qz = (m12 + m21) / s;
    } else {
        const L s = std::sqrt(1 + m22 - m00 - m11) * 2;
        w = (m10 - m01) / s;
        qx = (m02 + m20) / s;
        qy = (m12 + m21) / s;
        qz = s / 4;
    }
    // q and -q are the same rotation; a non-negative w keeps the angle within [0, pi].
    if (w < 0) {
        w = -w;
        qx = -qx;
        qy = -qy;
        qz = -qz;
    }
    const L vLength = std::sqrt(qx * qx + qy * qy + qz * qz);
    // The identity basis gives vLength 0, and returns the 1 0 0 0 that the header names as the
    // zero turn.
    if (vLength == 0) return CAxisAngle(1, 0, 0, 0);
    // atan2 of the vector part and the scalar part keeps the half-angle accurate near 0 and near
    // pi, where the acos of w would lose digits.
    const L angle = 2 * std::atan2(vLength, w);
    return CAxisAngle(static_cast<double>(qx / vLength), static_cast<double>(qy / vLength),
                      static_cast<double>(qz / vLength), static_cast<double>(angle));
}
