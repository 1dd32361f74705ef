// The precise solver against an independent reference: the camera frame by Gram-Schmidt in long
// double (x87, 64-bit significand), its rotation compared with the solver's by the angle of
// R_solver * R_reference^-1. The reference's own error is below about 1e-18 + 1e-19 / sin(theta),
// a thousandth of the tolerance 1e-12 + 1e-15 / sin(theta) checked here (theta: the angle between
// the requested up and the view line).
#include "calc/precise_orientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "calc/calc_core.h"
#include "calc/camera_frame.h"

namespace {

using L = long double;
static_assert(std::numeric_limits<L>::digits >= 64, "the reference needs x87 long double");

struct LVec {
    L x, y, z;
};
LVec Of(const CVector3& v) { return {v.x, v.y, v.z}; }
LVec Sub(const LVec& a, const LVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
LVec Mul(const LVec& a, L s) { return {a.x * s, a.y * s, a.z * s}; }
L Dot(const LVec& a, const LVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
LVec Cross(const LVec& a, const LVec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
L Norm(const LVec& a) { return std::sqrt(Dot(a, a)); }  // no scaling: 1e300 squared fits
LVec Unit(const LVec& a) { return Mul(a, 1 / Norm(a)); }

using Matrix = L[3][3];

void FromColumns(const LVec& a, const LVec& b, const LVec& c, Matrix m) {
    const LVec cols[3] = {a, b, c};
    for (int j = 0; j < 3; ++j) {
        m[0][j] = cols[j].x;
        m[1][j] = cols[j].y;
        m[2][j] = cols[j].z;
    }
}

// Rodrigues' formula, 1 - cos written as 2 sin^2(angle / 2) so that small turns keep their digits.
void FromAxisAngle(const CAxisAngle& r, Matrix m) {
    const LVec a = Unit(Of(r.axis));
    const L angle = r.angle;
    const L c = std::cos(angle), s = std::sin(angle), h = std::sin(angle / 2);
    const L k = 2 * h * h;
    const L v[3] = {a.x, a.y, a.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = (i == j ? c : 0) + k * v[i] * v[j];
    m[0][1] -= s * a.z, m[1][0] += s * a.z;
    m[0][2] += s * a.y, m[2][0] -= s * a.y;
    m[1][2] -= s * a.x, m[2][1] += s * a.x;
}

// The angle of a * b^T: how far apart two rotations are, accurate near zero.
L AngleBetween(const Matrix a, const Matrix b) {
    Matrix m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = a[i][0] * b[j][0] + a[i][1] * b[j][1] + a[i][2] * b[j][2];
    const LVec skew{(m[2][1] - m[1][2]) / 2, (m[0][2] - m[2][0]) / 2, (m[1][0] - m[0][1]) / 2};
    return std::atan2(Norm(skew), (m[0][0] + m[1][1] + m[2][2] - 1) / 2);
}

struct Camera {
    CVector3 position, target, up;
};

std::string Describe(const Camera& c) {
    char text[256];
    std::snprintf(text, sizeof text, "\"%.17g %.17g %.17g\" \"%.17g %.17g %.17g\" \"%.17g %.17g %.17g\"",
                  c.position.x, c.position.y, c.position.z, c.target.x, c.target.y, c.target.z,
                  c.up.x, c.up.y, c.up.z);
    return text;
}

// The exact frame of a camera with a defined answer: columns right, up, -view.
struct Reference {
    Matrix rotation;
    L sinTheta;  // between the requested up and the view line
};

Reference ReferenceOf(const Camera& c) {
    Reference ref{};
    const LVec view = Unit(Sub(Of(c.target), Of(c.position)));
    const LVec up = c.up.IsEqual(c.target) ? LVec{0, 1, 0} : Of(c.up);
    ref.sinTheta = Norm(Cross(view, Unit(up)));
    // Gram-Schmidt twice: the second pass takes out what the first one's rounding left along view.
    LVec upNow = Unit(Sub(up, Mul(view, Dot(up, view))));
    upNow = Unit(Sub(upNow, Mul(view, Dot(upNow, view))));
    const LVec back = Mul(view, -1);
    FromColumns(Cross(upNow, back), upNow, back, ref.rotation);
    return ref;
}

// The worst error of a family of cameras, printed for the record, each within the bound.
class Family {
public:
    explicit Family(const char* name) : name_(name) {}
    ~Family() {
        std::printf("%-20s %6d cameras, worst %.3Lg rad at %s; closest to the bound: %.3Lg of it, "
                    "%.3Lg rad at %s\n",
                    name_, count_, worst_, worstCamera_.c_str(), worstShare_, worstShareError_,
                    worstShareCamera_.c_str());
    }
    void Check(const Camera& c) {
        const Reference ref = ReferenceOf(c);
        ASSERT_GT(ref.sinTheta, 0) << Describe(c);
        const CAxisAngle got = PreciseOrientation(c.position, c.target, c.up);
        Matrix rotation;
        FromAxisAngle(got, rotation);
        const L error = AngleBetween(rotation, ref.rotation);
        const L bound = 1e-12L + 1e-15L / ref.sinTheta;
        ASSERT_LE(error, bound) << name_ << ": " << Describe(c) << " -> " << got.Format(17);
        ++count_;
        if (error >= worst_) worst_ = error, worstCamera_ = Describe(c);
        if (error / bound >= worstShare_) {
            worstShare_ = error / bound, worstShareError_ = error, worstShareCamera_ = Describe(c);
        }
    }

private:
    const char* name_;
    int count_ = 0;
    L worst_ = -1, worstShare_ = -1, worstShareError_ = 0;
    std::string worstCamera_, worstShareCamera_;
};

CVector3 ToDouble(const LVec& v) {
    return {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
}

class Draw {
public:
    explicit Draw(std::uint64_t seed) : random_(seed) {}
    double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
    int Whole(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    LVec Direction() {
        for (;;) {
            const LVec v{Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
            const L n = Norm(v);
            if (n > 0.1 && n <= 1) return Mul(v, 1 / n);
        }
    }
    CVector3 Point(double size) { return {Uniform(-size, size), Uniform(-size, size), Uniform(-size, size)}; }
    // A unit vector perpendicular to d.
    LVec Across(const LVec& d) { return Unit(Cross(d, Direction())); }

private:
    std::mt19937_64 random_;
};

// Where the camera's up points after the shortest turn of -z onto view: the up whose opposite
// the calculator's roll finds hardest.
LVec NaturalUp(const LVec& view) {
    const LVec axis{view.y, -view.x, 0};  // (0, 0, -1) x view
    if (Norm(axis) == 0) return {0, 1, 0};
    Matrix m;
    FromAxisAngle(CAxisAngle(ToDouble(axis), static_cast<double>(std::atan2(Norm(axis), -view.z))), m);
    return {m[0][1], m[1][1], m[2][1]};
}

TEST(PreciseOrientation, ViewsAlongAndNextToTheAxes) {
    Family family("axis views");
    Draw draw(1);
    const LVec axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const LVec& axis : axes) {
        for (int i = 0; i < 2000; ++i) {
            const CVector3 position = i % 4 == 0 ? CVector3(0, 0, 0) : draw.Point(50);
            // Exactly along the axis, or 1e-1 to 1e-300 rad off it.
            const double distance = draw.Uniform(0.1, 100);
            const double off = i % 3 == 0 ? 0.0 : std::pow(10.0, -draw.Whole(1, 300));
            const LVec view = Sub(Mul(axis, distance), Mul(draw.Across(axis), -distance * off));
            Camera c{position, {}, {}};
            c.target = position.Add(ToDouble(view));
            if (i % 4 == 0) c.target = ToDouble(view);
            // Ups along the other axes, or drawn at random.
            const LVec& other = axes[draw.Whole(0, 5)];
            c.up = i % 2 == 0 ? ToDouble(other) : ToDouble(draw.Direction());
            if (Norm(Cross(Unit(Sub(Of(c.target), Of(c.position))), Of(c.up))) < 1e-6) continue;
            family.Check(c);
        }
    }
    // The cameras that show the calculator's quirks most plainly.
    family.Check({{0, 0, 0}, {0, 0, 1}, {0, 1, 0}});
    family.Check({{0, 0, -10}, {0, 0, 0}, {0, 1, 0}});
    family.Check({{0, 0, 10}, {0, 0, 0}, {0, 1, 0}});
    family.Check({{0, 0, 10}, {1e-8, 0, 0}, {0, 1, 0}});
    family.Check({{0, 0, 0}, {1e-16, 0, 1}, {0, 1, 0}});
    family.Check({{0, 0, 0}, {0, 1e-16, -1}, {1, 0, 0}});
}

TEST(PreciseOrientation, UpOppositeToTheCamerasUpAfterItsFirstTurn) {
    Family family("up opposite");
    Draw draw(2);
    family.Check({{5, 3, -4}, {5, -3, 1}, {0, 1, 0}});
    family.Check({{0, 0, 10}, {0, 0, 0}, {0, -1, 0}});
    family.Check({{0, 0, 10}, {0, 0, 0}, {1e-9, -1, 0}});
    for (int i = 0; i < 20000; ++i) {
        const LVec view = draw.Direction();
        const CVector3 position = draw.Point(100);
        Camera c{position, position.Add(ToDouble(Mul(view, draw.Uniform(0.5, 50)))), {}};
        const double off = i % 5 == 0 ? 0.0 : std::pow(10.0, -draw.Whole(1, 18));
        c.up = ToDouble(Sub(Mul(NaturalUp(view), -1), Mul(draw.Direction(), -off)));
        family.Check(c);
    }
}

TEST(PreciseOrientation, UpNearlyAlongTheView) {
    Family family("up near the view");
    Draw draw(3);
    for (int i = 0; i < 20000; ++i) {
        const LVec view = draw.Direction();
        const CVector3 position = draw.Point(100);
        Camera c{position, position.Add(ToDouble(Mul(view, draw.Uniform(0.5, 50)))), {}};
        // sin(theta) from 1e-1 to 1e-15, along the view or against it.
        const double off = std::pow(10.0, -draw.Uniform(1, 15));
        const LVec along = Mul(view, i % 2 ? 1 : -draw.Uniform(0.1, 10));
        c.up = ToDouble(Sub(along, Mul(draw.Across(view), -off * Norm(along))));
        if (Norm(Cross(Of(c.up), Sub(Of(c.target), Of(c.position)))) == 0) continue;
        family.Check(c);
    }
}

TEST(PreciseOrientation, TargetVeryCloseToThePosition) {
    Family family("close target");
    Draw draw(4);
    for (int i = 0; i < 20000; ++i) {
        Camera c{draw.Point(1000), {}, ToDouble(draw.Direction())};
        c.target = c.position;
        // One to a few units in the last place of each coordinate, or 1e-300 next to the origin.
        if (i % 4 == 0) {
            c.position = {0, 0, 0};
            c.target = ToDouble(Mul(draw.Direction(), std::pow(10.0, -draw.Whole(290, 307))));
        } else {
            double* const t[] = {&c.target.x, &c.target.y, &c.target.z};
            for (double* coordinate : t)
                for (int steps = draw.Whole(0, 3); steps > 0; --steps)
                    *coordinate = std::nextafter(*coordinate, draw.Whole(0, 1) ? 1e300 : -1e300);
        }
        if (c.target.IsEqual(c.position)) continue;
        if (ReferenceOf(c).sinTheta < 1e-6) continue;
        family.Check(c);
    }
}

TEST(PreciseOrientation, CoordinatesFrom1eMinus300To1e300) {
    Family family("scales 1e-300..1e300");
    Draw draw(5);
    for (int i = 0; i < 20000; ++i) {
        const double size = std::pow(10.0, draw.Whole(-300, 300));
        const double upSize = i % 2 ? size : std::pow(10.0, draw.Whole(-300, 300));
        const CVector3 p = draw.Point(1), t = draw.Point(1), u = draw.Point(1);
        Camera c{p.Scale(size), t.Scale(size), u.Scale(upSize)};
        if (c.target.IsEqual(c.position)) continue;
        family.Check(c);
    }
    family.Check({{1e300, -1e300, 1e300}, {-1e300, 1e300, -1e300}, {1e300, 1e300, 0}});
    family.Check({{0, 0, 1e-300}, {0, 0, 0}, {0, 1e-300, 0}});
    family.Check({{1e-300, 0, 0}, {0, 1e-300, 0}, {0, 0, 1e300}});
}

TEST(PreciseOrientation, RandomCameras) {
    Family family("random");
    Draw draw(6);
    for (int i = 0; i < 50000; ++i) {
        Camera c{draw.Point(100), draw.Point(100), draw.Point(1)};
        family.Check(c);
    }
}

// Degenerate cameras fall back as the calculator's own solver does; the results are exact.
TEST(PreciseOrientation, DegenerateCamerasFallBack) {
    auto format = [](const CVector3& p, const CVector3& t, const CVector3& u) {
        return PreciseOrientation(p, t, u).Format(17);
    };
    // Position == target: no view, no turn.
    EXPECT_EQ(format({1, 2, 3}, {1, 2, 3}, {0, 1, 0}), "0 1 0 0");
    EXPECT_EQ(format({1e300, 0, -1e-300}, {1e300, 0, -1e-300}, {0, 0, 1}), "0 1 0 0");
    // A zero up, or one exactly along the view: the turn of -z onto the view alone.
    EXPECT_EQ(format({0, 0, 10}, {0, 0, 1}, {0, 0, 0}), "0 1 0 0");
    EXPECT_EQ(format({0, 0, -10}, {0, 0, 0}, {0, 0, 1}), "0 1 0 3.14159265358979310");
    EXPECT_EQ(format({0, 5, 0}, {0, 0, 0}, {0, 1, 0}), "-1 0 0 1.57079632679489660");
    for (const Camera& c : {Camera{{0, 5, 0}, {0, 0, 1}, {0, 0, 0}}, Camera{{1, 2, 3}, {2, 4, 6}, {3, 6, 9}},
                            Camera{{0, 0, 0}, {1e-300, 2e-300, 3e-300}, {-1e300, -2e300, -3e300}}}) {
        SCOPED_TRACE(Describe(c));
        const LVec view = Unit(Sub(Of(c.target), Of(c.position)));
        const LVec axis = Cross({0, 0, -1}, view);
        Matrix want, got;
        FromAxisAngle(CAxisAngle(ToDouble(axis), static_cast<double>(std::atan2(Norm(axis), -view.z))), want);
        FromAxisAngle(PreciseOrientation(c.position, c.target, c.up), got);
        EXPECT_LT(AngleBetween(got, want), 1e-15L);
    }
    // Up equal to the target means 0 1 0, even where that up would be along the view.
    EXPECT_EQ(format({0, 0, 10}, {1, 2, 3}, {1, 2, 3}), format({0, 0, 10}, {1, 2, 3}, {0, 1, 0}));
    EXPECT_EQ(format({0, 0, 0}, {0, 3, 0}, {0, 3, 0}), format({0, 0, 0}, {0, 3, 0}, {0, 1, 0}));
}

// The precise numbers for the cameras everybody tries first, with no -0 for a true zero.
TEST(PreciseOrientation, ExactAnswersOfAxisCameras) {
    struct Row {
        CVector3 position, target, up;
        const char* orientation;
    };
    const Row rows[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, "0 1 0 3.141592653590"},
        {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}, "1 0 0 0"},
        {{0, 5, 0}, {0, 0, 0}, {0, 0, -1}, "-1 0 0 1.570796326795"},
        {{0, 0, 10}, {0, 0, 0}, {0, -1, 0}, "0 0 1 3.141592653590"},
        {{3, 0, 0}, {0, 0, 0}, {0, 1, 0}, "0 1 0 1.570796326795"},
    };
    for (const Row& row : rows) {
        CCalcCore calc;
        calc.m_bPrecise = true;
        calc.m_nDecimals = 12;
        calc.m_strPosition = row.position.Format(17);
        calc.m_strTarget = row.target.Format(17);
        calc.m_strUp = row.up.Format(17);
        calc.ComputeOrientation();
        EXPECT_EQ(calc.m_strOrientation, row.orientation) << calc.m_strPosition << " / " << calc.m_strTarget;
    }
}

// CameraFrame (--inverse) against Rodrigues' formula in long double, axes of any finite length.
TEST(PreciseInverse, FrameOfAnyAxisLength) {
    Draw draw(7);
    double worst = 0;
    for (int i = 0; i < 50000; ++i) {
        const LVec axis = draw.Direction();
        const double size = std::pow(10.0, draw.Whole(-300, 300));
        const double angle = i % 10 == 0 ? draw.Uniform(-1e3, 1e3) : draw.Uniform(-7, 7);
        const CAxisAngle orientation(ToDouble(axis).Scale(size), angle);
        ASSERT_TRUE(HasAxis(orientation));
        const CCameraFrame frame = CameraFrame(orientation);
        Matrix m;
        FromAxisAngle(orientation, m);
        const LVec direction{-m[0][2], -m[1][2], -m[2][2]}, up{m[0][1], m[1][1], m[2][1]};
        const double error = static_cast<double>(
            std::max(Norm(Sub(Of(frame.direction), direction)), Norm(Sub(Of(frame.up), up))));
        ASSERT_LT(error, 2e-15) << orientation.Format(17);
        worst = std::max(worst, error);
    }
    std::printf("CameraFrame: worst error %.3g over 50000 orientations\n", worst);
    EXPECT_FALSE(HasAxis(CAxisAngle(0, 0, 0, 1)));
    EXPECT_FALSE(HasAxis(CAxisAngle(-0.0, 0, 0, 1)));
    EXPECT_TRUE(HasAxis(CAxisAngle(4.9e-324, 0, 0, 1)));
}

// Through the solver and back through CameraFrame: the camera's own direction and up.
TEST(PreciseInverse, RoundTripGivesBackTheCamera) {
    Draw draw(8);
    for (int i = 0; i < 100000; ++i) {
        const double size = std::pow(10.0, i % 2 ? 0 : draw.Whole(-300, 300));
        const Camera c{draw.Point(100).Scale(size), draw.Point(100).Scale(size), draw.Point(1)};
        const Reference ref = ReferenceOf(c);
        if (ref.sinTheta < 1e-3) continue;
        const CCameraFrame frame = CameraFrame(PreciseOrientation(c.position, c.target, c.up));
        const LVec direction{-ref.rotation[0][2], -ref.rotation[1][2], -ref.rotation[2][2]};
        const LVec up{ref.rotation[0][1], ref.rotation[1][1], ref.rotation[2][1]};
        ASSERT_LT(Norm(Sub(Of(frame.direction), direction)), 1e-12L) << Describe(c);
        ASSERT_LT(Norm(Sub(Of(frame.up), up)), 1e-12L) << Describe(c);
    }
}

}  // namespace
