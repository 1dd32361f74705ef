/*
 * Turns the camera's typed text and values into warning and error lines in a CCameraNotes.
 * NoteBoxText checks a three-number box through DescribeParse, and NoteOrientationText reads up to
 * four tokens itself; both hand each doubtful token to NoteToken. NoteCamera reports each fallback
 * that the chosen solver takes for a given position, target and up. Warnings say how the
 * calculator reads the text, and only a value that no double holds becomes an error.
 */
#include "camera/camera_notes.h"

#include <cmath>

#include "calc/precise_orientation.h"
#include "calc/view_orientation.h"
#include "text/printable.h"
#include "geometry/format_number.h"
#include "geometry/tokens.h"

namespace {

std::string Quoted(std::string_view text) { return "'" + Printable(text) + "'"; }

}  // namespace

void NoteToken(std::string_view box, std::string_view text, TokenReading reading, double value,
               int decimals, CCameraNotes& notes) {
    const std::string name(box);
    // The reading and the finiteness are checked separately, so one token can produce both a
    // warning and an error.
    if (reading == TokenReading::kNotNumber) {
        notes.warnings.push_back(name + ": " + Quoted(text) + " is not a number; read as 0 as the calculator does");
    } else if (reading == TokenReading::kTrailing) {
        notes.warnings.push_back(name + ": " + Quoted(text) + " has text after the number; read as " +
                                 FormatNumber(value, decimals) + " as the calculator does");
    }
    if (!std::isfinite(value)) {
        notes.errors.push_back(name + ": " + Quoted(text) + " is too large: a VRML number must be finite");
    }
}

void NoteBoxText(std::string_view box, std::string_view text, int decimals, CCameraNotes& notes) {
    const CParseGuesses guesses = DescribeParse(text);
    for (const CParseGuesses::Token& token : guesses.unclear) {
        NoteToken(box, token.text, token.reading, token.value, decimals, notes);
    }
    for (const std::string_view token : guesses.notFinite) {
        // These tokens are passed as kNumber with HUGE_VAL, so NoteToken adds only the not-finite
        // error for them.
        NoteToken(box, token, TokenReading::kNumber, HUGE_VAL, decimals, notes);
    }
    // With four or more tokens, a box that DescribeParse judged to use decimal commas is reread
    // with CVector3::Parse to show what it reads as; otherwise only the fourth token is named as
    // ignored.
    if (guesses.tokens <= 3) return;
    const std::string name(box);
    if (guesses.decimalCommas) {
        CVector3 read;
        read.Parse(text);
        notes.warnings.push_back(name + ": commas separate numbers, so " + Quoted(text) + " reads as " +
                                 read.Format(decimals) + "; write decimal points");
    } else {
        notes.warnings.push_back(name + ": " + Quoted(guesses.fourth) +
                                 " is a fourth number; ignored as the calculator does");
    }
}

void NoteOrientationText(std::string_view text, int decimals, CCameraNotes& notes) {
    int count = 0;
    // Only the first four tokens are converted and checked; the fifth alone gets a warning, and
    // later ones get none.
    ForEachToken(text, [&](std::string_view token) {
        if (++count <= 4) {
            TokenReading reading;
            const double value = ClassicDecimal(token, reading);
            NoteToken("orientation", token, reading, value, decimals, notes);
        } else if (count == 5) {
            notes.warnings.push_back("orientation: '" + Printable(token) +
                                     "' is a fifth number; ignored as the calculator does");
        }
        return true;
    });
}

void NoteCamera(const CVector3& position, const CVector3& target, const CVector3& up, bool precise,
                CCameraNotes& notes) {
    // The solver that answers decides which fallbacks it takes: --digits' precise one needs exact zeros.
    const unsigned found = precise ? FindPreciseFallbacks(position, target, up) : FindCameraFallbacks(position, target, up);
    // The solver returns a set of bits, and each flag found adds its own warning, so one camera
    // can get several of them.
    if (found & kUpIsTarget) {
        // An up of 0 0 0 at a target of 0 0 0 is first of all no direction at all.
        const bool zero = up.x == 0 && up.y == 0 && up.z == 0;
        notes.warnings.push_back(zero ? "up: has zero length and equals the target (both 0 0 0); read as 0 1 0 as "
                                        "the calculator does"
                                      : "up: equals the target; read as 0 1 0 as the calculator does");
    }
    if (found & kPositionIsTarget) {
        notes.warnings.push_back(
            "position: equals the target, so there is no direction to look in; not turned, as the "
            "calculator does");
    }
    if (found & kZeroUp) {
        notes.warnings.push_back("up: has zero length; the camera is not rolled, as the calculator does");
    }
    if (found & kUpAlongView) {
        notes.warnings.push_back(
            "up: lies along the view; the camera is not rolled, as the calculator does");
    }
}
