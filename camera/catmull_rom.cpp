#include "camera/catmull_rom.h"

#include <cmath>

namespace {

// One step of the Barry-Goldman pyramid: the point at t on the line through a (at ta) and b (at tb).
CVector3 Blend(const CVector3& a, double ta, const CVector3& b, double tb, double t) {
    return a.Scale((tb - t) / (tb - ta)).Add(b.Scale((t - ta) / (tb - ta)));
}

}  // namespace

CVector3 CentripetalPoint(const CVector3& p0, const CVector3& p1, const CVector3& p2, const CVector3& p3,
                          double u) {
    const CVector3 a = p0.Subtract(p1), c = p2.Subtract(p1), d = p3.Subtract(p1);
    const CVector3 b;
    const double d1 = std::sqrt(c.Length());
    if (d1 == 0.0 || u == 0.0) return p1;
    if (u == 1.0) return p2;
    double d0 = std::sqrt(a.Length());
    double d2 = std::sqrt(d.Subtract(c).Length());
    if (d0 == 0.0) d0 = d1;
    if (d2 == 0.0) d2 = d1;
    const double t0 = -d0, t1 = 0.0, t2 = d1, t3 = d1 + d2;
    const double t = u * d1;
    const CVector3 a1 = Blend(a, t0, b, t1, t);
    const CVector3 a2 = Blend(b, t1, c, t2, t);
    const CVector3 a3 = Blend(c, t2, d, t3, t);
    const CVector3 b1 = Blend(a1, t0, a2, t2, t);
    const CVector3 b2 = Blend(a2, t1, a3, t3, t);
    return Blend(b1, t1, b2, t2, t).Add(p1);
}
