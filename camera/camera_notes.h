// What ovix-cli says beside a camera's answer: the guesses the calculator's rules made (warnings,
// errors with --strict) and the numbers a VRML file cannot hold (errors). The rules themselves stay
// as the window has them; this only describes what they did.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "geometry/classic_decimal.h"
#include "geometry/vector3.h"

struct CCameraNotes {
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
};

// For a box's text as typed (position, target or up): words and trailing letters, numbers past
// the third, decimal commas and numbers too large for a double.
void NoteBoxText(std::string_view box, std::string_view text, int decimals, CCameraNotes& notes);
// For the orientation given to --inverse, four numbers read as the boxes read theirs.
void NoteOrientationText(std::string_view text, int decimals, CCameraNotes& notes);
// For one token of a batch line (already cut to a short text), by the reader's reading of it.
void NoteToken(std::string_view box, std::string_view text, TokenReading reading, double value,
               int decimals, CCameraNotes& notes);
// For the camera: a position equal to the target, a zero up, an up along the view or equal to the
// target, where the calculator falls back.
void NoteCamera(const CVector3& position, const CVector3& target, const CVector3& up, bool precise,
                CCameraNotes& notes);
