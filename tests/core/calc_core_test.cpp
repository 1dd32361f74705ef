/*
 * Checks the calculator core through its text members: SetDefaults fills the position, target, up,
 * orientation and result texts, and OnUpdate parses the boxes, computes the orientation and writes
 * normalized texts and the Viewpoint line back. BoxedCalc stands for the window by overriding
 * ExchangeTexts, so a test sees OnUpdate read once before computing and write once after. The
 * tests cover loose input, an unparsable position, which inputs reach the line, and the
 * short-number flag.
 */
#include "calc/calc_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CalcCore, DefaultsShowTheInitialLine) {
    CCalcCore calc;
    calc.SetDefaults();
    EXPECT_EQ(calc.m_strPosition, "0 0 10");
    EXPECT_EQ(calc.m_strTarget, "0 0 0");
    EXPECT_EQ(calc.m_strUp, "0 1 0");
    EXPECT_EQ(calc.m_strOrientation, "0 1 0 0");
    // Before any Update: the fixed orientation, though Update on the same texts prints 1 0 0 0.
    EXPECT_EQ(calc.m_strResult, "Viewpoint { position 0 0 10 orientation 0 1 0 0 }");
    calc.OnUpdate();
    EXPECT_EQ(calc.m_strResult, "Viewpoint { position 0 0 10 orientation 1 0 0 0 }");
}

// Stands for the window: its "boxes" are read before the computation and written after it.
class BoxedCalc : public CCalcCore {
public:
    std::string position, target, up, result;
    std::vector<std::string> log;

protected:
    // OnUpdate calls this with true before computing and with false after; the log records that
    // order, and the result box travels both ways like the others.
    void ExchangeTexts(bool toMembers) override {
        log.push_back(toMembers ? "read" : "write");
        if (toMembers) {
            m_strPosition = position;
            m_strTarget = target;
            m_strUp = up;
            m_strResult = result;
        } else {
            position = m_strPosition;
            target = m_strTarget;
            up = m_strUp;
            result = m_strResult;
        }
    }
};

TEST(CalcCore, UpdateReadsTheBoxesComputesAndShowsEverythingBack) {
    BoxedCalc calc;
    calc.SetDefaults();
    // A comma separates like a space, outer spaces are trimmed and a fourth word is dropped; each
    // box comes back in its normalized form.
    calc.position = "0,5,0.000";
    calc.target = " 0 0 0 ";
    calc.up = "0 0 -2 extra";
    calc.OnUpdate();
    EXPECT_EQ(calc.log, (std::vector<std::string>{"read", "write"}));
    EXPECT_EQ(calc.position, "0 5 0");
    EXPECT_EQ(calc.target, "0 0 0");
    EXPECT_EQ(calc.up, "0 0 -2");
    // Looking from (0,5,0) at the origin with up along -z is a quarter turn about -x, printed as
    // 1.57.
    EXPECT_EQ(calc.result, "Viewpoint { position 0 5 0 orientation -1 0 0 1.57 }");
}

TEST(CalcCore, UnparsedPositionLeavesAnEmptyPositionInTheLine) {
    BoxedCalc calc;
    // Only two numbers, so the position does not parse: its box is emptied, and the line keeps an
    // empty position with orientation 0 1 0 0.
    calc.position = "1 2";
    calc.target = "0 0 0";
    calc.up = "0 1 0";
    calc.OnUpdate();
    EXPECT_EQ(calc.position, "");
    EXPECT_EQ(calc.result, "Viewpoint { position  orientation 0 1 0 0 }");
}

TEST(CalcCore, TargetAndUpChangeOnlyTheOrientation) {
    BoxedCalc calc;
    calc.position = "1 2 3";
    calc.target = "4.25 -5 6";
    calc.up = "0 0 1";
    calc.OnUpdate();
    const std::string first = calc.result;
    calc.up = "1 0 0";
    calc.OnUpdate();
    EXPECT_NE(calc.result, first);
    for (const std::string& line : {first, calc.result}) {
        // Whichever up is used, the line starts with the parsed position and holds none of the
        // target's numbers.
        EXPECT_EQ(line.rfind("Viewpoint { position 1 2 3 orientation ", 0), 0u) << line;
        EXPECT_EQ(line.find("4.25"), std::string::npos) << line;
    }
}

// Short numbers: each with at most the decimals, its trailing zeros and the sign of a zero
// dropped, in the boxes and the line alike; with the flag unset the same texts keep every decimal.
TEST(CalcCore, ShortNumbersKeepTheDigitsAsWrittenAndNeverMinusZero) {
    struct {
        const char *position, *target, *shortLine, *fixedLine;
    } cases[] = {
        {"0.5 10 15", "0.5 10 0", "Viewpoint { position 0.5 10 15 orientation 1 0 0 0 }",
         "Viewpoint { position 0.50000 10 15 orientation 1 0 0 0 }"},
        {"-0.000001 0.2 0.5", "-0.000001 0.2 0.4", "Viewpoint { position 0 0.2 0.5 orientation 1 0 0 0 }",
         "Viewpoint { position -0 0.20000 0.50000 orientation 1 0 0 0 }"},
        {"1 0.2 0.5", "2 0.2 0.5", "Viewpoint { position 1 0.2 0.5 orientation 0 -1 0 1.5708 }",
         "Viewpoint { position 1 0.20000 0.50000 orientation 0 -1 0 1.57080 }"},
    };
    for (const auto& c : cases) {
        for (const bool shortNumbers : {true, false}) {
            CCalcCore calc;
            // Five decimals with the precise solver; in the second case -0.000001 prints as 0 when
            // short but as -0 when fixed.
            calc.m_nDecimals = 5;
            calc.m_bPrecise = true;
            calc.m_bShortNumbers = shortNumbers;
            calc.m_strPosition = c.position;
            calc.m_strTarget = c.target;
            calc.m_strUp = "0 1 0";
            calc.OnUpdate();
            EXPECT_EQ(calc.m_strResult, shortNumbers ? c.shortLine : c.fixedLine) << c.position;
        }
    }
}

}  // namespace
