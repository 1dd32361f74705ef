#include "calc/viewpoint_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

// The batch writes its usual line through a shortcut; it must be the general writer's text for
// numbers of every size, signs, zeros, infinities and nan.
TEST(ViewpointWriter, PlainLineIsTheGeneralWritersText) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> power(-4, 30);
    const double specials[] = {0.0, -0.0, 2.675, -0.005, 1e300, std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    auto pick = [&](int i) {
        return i % 5 == 0 ? specials[(i / 5) % std::size(specials)] : unit(random) * std::pow(10.0, power(random));
    };
    char line[kMaxPlainVrmlViewpoint];
    for (int i = 0; i < 20000; ++i) {
        const CVector3 position(pick(i), pick(i + 1), pick(i + 2));
        const CAxisAngle orientation(pick(i + 3), pick(i + 4), pick(i + 5), pick(i + 6));
        const std::string positionText = position.Format(), orientationText = orientation.Format();
        CViewpointFields fields;
        fields.position = positionText;
        fields.orientation = orientationText;
        std::string want;
        AppendVrmlViewpoint(want, fields);
        ASSERT_EQ(std::string(line, WritePlainVrmlViewpoint(line, position, orientation)), want);
    }
}

}  // namespace
