// Centripetal Catmull-Rom: the curve from p1 to p2 whose tangents come from the neighbours p0 and
// p3, with knots spaced by the square root of the chord lengths, so that a segment never cusps
// or loops however unevenly the points lie. u runs from 0 (p1) to 1 (p2).
#pragma once

#include "geometry/vector3.h"

// Worked relative to p1, so points far from the origin (1e6 and more) keep their digits. Equal
// neighbours are allowed: a zero chord beside the segment takes the segment's own length, and a
// segment of zero length stays at p1.
CVector3 CentripetalPoint(const CVector3& p0, const CVector3& p1, const CVector3& p2, const CVector3& p3,
                          double u);
