#include "geometry/half_cent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "calc/view_orientation.h"
#include "camera_cases.h"
#include "geometry/vector3.h"

namespace {

// The inputs the two-decimal writer hands to the tie-breaker: a magnitude in [0.004, 1e9)
// within 1e-4 hundredths of a half-cent, and the whole hundredths below it.
bool NearHalfCent(double magnitude, std::uint64_t& whole) {
    if (!(magnitude >= 0.004 && magnitude < 1e9)) return false;
    const double scaled = magnitude * 100.0;
    whole = static_cast<std::uint64_t>(std::floor(scaled));
    return std::fabs((scaled - std::floor(scaled)) - 0.5) <= 1e-4;
}

struct Answer {
    bool decided;
    bool up;
    bool operator==(const Answer&) const = default;
};

Answer Portable(double magnitude, std::uint64_t whole) {
    bool up = false;
    const bool decided = ReachesHalfCentPortable(magnitude, whole, up);
    return {decided, decided && up};
}

// Where the answer is known: the 17 digits of 2.675 are 2.6749999999999998, of 0.005
// 0.0050000000000000001; 0.125 and 1e8 + 0.125 are half-cents exactly, which reach it.
TEST(HalfCent, KnownAnswers) {
    struct Case {
        double magnitude;
        std::uint64_t whole;
        Answer answer;
    };
    const Case cases[] = {
        {2.675, 267, {true, false}},       {0.005, 0, {true, true}},
        {0.125, 12, {true, true}},         {100000000.125, 10000000012, {true, true}},
        {1.005, 100, {true, false}},       {0.015, 1, {true, false}},
        {std::nextafter(0.125, 1.0), 12, {true, true}},
        {std::nextafter(0.125, 0.0), 12, {true, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Portable(c.magnitude, c.whole), c.answer) << std::hexfloat << c.magnitude;
    }
}

#if defined(__SIZEOF_INT128__)
Answer Wide(double magnitude, std::uint64_t whole) {
    bool up = false;
    const bool decided = ReachesHalfCentWide(magnitude, whole, up);
    return {decided, decided && up};
}

// Both forms on the numbers the camera table prints and on the doubles around the half-cents
// next to them, then around half-cents of every size up to a billion.
TEST(HalfCent, PortableFormAgreesWithTheWideOne) {
    std::vector<double> magnitudes;
    for (const CameraCase& c : LoadCameraCases()) {
        CVector3 position, target, up;
        if (!position.Parse(c.position) || !target.Parse(c.target) || !up.Parse(c.up)) continue;
        const CAxisAngle r = ViewOrientation(position, target, up);
        for (const double v : {position.x, position.y, position.z, target.x, target.y, target.z, up.x, up.y,
                               up.z, r.axis.x, r.axis.y, r.axis.z, r.angle}) {
            magnitudes.push_back(std::fabs(v));
            const double half = (std::floor(std::fabs(v) * 100.0) + 0.5) / 100.0;
            double near = half;
            for (int step = 0; step < 4; ++step) near = std::nextafter(near, 0.0);
            for (int step = 0; step < 8; ++step, near = std::nextafter(near, 1e300)) magnitudes.push_back(near);
        }
    }
    std::mt19937_64 random(35);
    std::uniform_int_distribution<int> digits(1, 11);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t cents = random() % static_cast<std::uint64_t>(std::pow(10.0, digits(random)));
        double near = (static_cast<double>(cents) + 0.5) / 100.0;
        for (int step = 0; step < 3; ++step) near = std::nextafter(near, 0.0);
        for (int step = 0; step < 6; ++step, near = std::nextafter(near, 1e300)) magnitudes.push_back(near);
        // Exact ties: odd eighths after a whole number.
        magnitudes.push_back(std::floor(static_cast<double>(cents) / 100.0) + 0.125 * (2 * (i % 4) + 1));
    }
    std::size_t compared = 0;
    for (const double m : magnitudes) {
        std::uint64_t whole = 0;
        if (!NearHalfCent(m, whole)) continue;
        ++compared;
        ASSERT_EQ(Portable(m, whole), Wide(m, whole)) << std::hexfloat << m;
    }
    // The sample must reach the tie-breaker, or the comparison says nothing.
    EXPECT_GT(compared, magnitudes.size() / 2);
}
#endif

}  // namespace
