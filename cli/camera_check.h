// One camera of three typed texts read as ovix-cli reads every camera, wherever it comes from
// (the arguments, --scene's --viewpoint and --add, --render): the calculator's answer, what its
// rules guessed (warnings, errors with --strict) and what no VRML file can hold (errors).
#pragma once

#include <string>

#include "calc/calc_core.h"
#include "camera/camera_notes.h"

struct CCameraCheck {
    CCalcCore calc;  // after ComputeOrientation: the rewritten texts and the orientation
    CCameraNotes notes;
};

CCameraCheck CheckCamera(const std::string& position, const std::string& target, const std::string& up,
                         int decimals, bool precise, bool strict);

// On standard error: with verbose the rewritten texts, then the warnings and errors, each after
// "ovix-cli: " and where (a scene's "FILE: ", or nothing).
void ReportCamera(const CCameraCheck& check, bool verbose, const std::string& where = {});
