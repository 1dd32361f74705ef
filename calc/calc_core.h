// CCalcCore: the calculator's five texts and the operations on them, with no user-interface type,
// so that the main dialog (deriving from it) and the command-line tool share one computation.
#pragma once

#include <string>

class CCalcCore {
public:
    virtual ~CCalcCore() = default;

    // Initial texts of the boxes and the result line built from them.
    void SetDefaults();
    // Parses the three input texts, rewrites each in the number format (or clears it when it
    // did not hold three numbers) and sets the orientation ("0 1 0 0" unless all three parsed).
    void ComputeOrientation();
    // "Viewpoint { position <position> orientation <orientation> }" on one line.
    void BuildResult();
    // The Update command: take the shown texts, compute, build the line, show the texts again.
    void OnUpdate();

    std::string m_strOrientation;
    std::string m_strTarget;
    std::string m_strPosition;
    std::string m_strResult;
    std::string m_strUp;
    // Decimals of every rewritten number: the window keeps two, ovix-cli --digits changes them.
    int m_nDecimals = 2;
    // The precise solver (PreciseOrientation) instead of the calculator's own: ovix-cli sets it
    // whenever --digits is given; the window never does.
    bool m_bPrecise = false;
    // Each rewritten number with at most m_nDecimals, the zeros after its last significant
    // decimal dropped and a zero never "-0": the Preview sets it while a scene's own Viewpoint is
    // in the boxes, so that they read as the file writes them ("0.5 10 15", not "0.5000 10 15").
    bool m_bShortNumbers = false;

protected:
    // Moves the texts between the members and whatever shows them: into the members when
    // toMembers is true, back out when false. With nothing showing them this does nothing.
    virtual void ExchangeTexts(bool toMembers);
};
