// CAxisAngle: a rotation of `angle` radians about `axis` (right-hand rule), as in a VRML orientation.
// The axis need not be unit length; the default value (zero axis) is no usable rotation.
#pragma once

#include <string>
#include <string_view>

#include "geometry/vector3.h"

class CQuaternion;

class CAxisAngle {
public:
    CAxisAngle() = default;
    CAxisAngle(const CVector3& axis, double angle) : angle(angle), axis(axis) {}
    CAxisAngle(double x, double y, double z, double angle) : angle(angle), axis(x, y, z) {}
    CAxisAngle(const CAxisAngle&) = default;
    explicit CAxisAngle(const CQuaternion& q);  // same as ToAxisAngle(q)
    CAxisAngle& operator=(const CAxisAngle&) = default;
    virtual ~CAxisAngle() = default;

    // Same angle, axis made unit length (a zero axis becomes NaN).
    CAxisAngle Normalized() const;
    // Reads the first four tokens as CVector3::Parse reads three: false when there are fewer.
    bool Parse(std::string_view text);
    // "x y z angle": the four numbers of a VRML orientation field, each by FormatNumber with
    // that many decimals (0 to 17).
    std::string Format(int decimals = 2) const;
    // The same text appended to out, for callers that reuse one buffer.
    void AppendFormat(std::string& out, int decimals = 2) const;

    double angle = 0.0;
    CVector3 axis;
};
