#include "cli/camera_check.h"

#include <utility>

#include "cli/output.h"
#include "geometry/vector3.h"

CCameraCheck CheckCamera(const std::string& position, const std::string& target, const std::string& up,
                         int decimals, bool precise, bool strict) {
    CCameraCheck check;
    CCalcCore& calc = check.calc;
    calc.m_nDecimals = decimals;
    calc.m_bPrecise = precise;
    calc.m_strPosition = position;
    calc.m_strTarget = target;
    calc.m_strUp = up;
    calc.ComputeOrientation();

    // What the calculator's rules guessed, and numbers no VRML file can hold, from the texts as
    // typed; the computation above is the window's, untouched.
    CCameraNotes& notes = check.notes;
    const std::pair<const char*, const std::string*> typed[] = {
        {"position", &position}, {"target", &target}, {"up", &up}};
    const std::string* rewritten[] = {&calc.m_strPosition, &calc.m_strTarget, &calc.m_strUp};
    CVector3 values[3];
    bool allRead = true;
    for (int i = 0; i < 3; ++i) {
        // A box that did not hold three numbers is reported as that alone, below.
        const bool read = values[i].Parse(*typed[i].second);
        if (read) NoteBoxText(typed[i].first, *typed[i].second, decimals, notes);
        allRead = read && allRead;
    }
    // An infinite number is refused already; the fallbacks it sets off say nothing more.
    if (allRead && notes.errors.empty()) NoteCamera(values[0], values[1], values[2], precise, notes);
    // A text that did not hold three numbers is the only one the calculator clears.
    for (int i = 0; i < 3; ++i) {
        if (rewritten[i]->empty()) notes.errors.push_back(std::string(typed[i].first) + ": expected three numbers");
    }
    if (strict) {
        notes.errors.insert(notes.errors.end(), notes.warnings.begin(), notes.warnings.end());
        notes.warnings.clear();
    }
    return check;
}

void ReportCamera(const CCameraCheck& check, bool verbose, const std::string& where) {
    const CCalcCore& calc = check.calc;
    if (verbose) {
        ErrorMessage("position: %s\ntarget: %s\nup: %s\norientation: %s\n", calc.m_strPosition.c_str(),
                     calc.m_strTarget.c_str(), calc.m_strUp.c_str(), calc.m_strOrientation.c_str());
    }
    for (const std::string& warning : check.notes.warnings) {
        ErrorMessage("ovix-cli: %s%s\n", where.c_str(), warning.c_str());
    }
    for (const std::string& error : check.notes.errors) ErrorMessage("ovix-cli: %s%s\n", where.c_str(), error.c_str());
}
