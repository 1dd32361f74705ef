// Names each case of a parameterised test by its row's label, so that test lists read
// "Texts/Vector3Parse.ReadsFirstThreeTokens/Commas" rather than the row's bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct CaseLabel {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return info.param.label;
    }
};
