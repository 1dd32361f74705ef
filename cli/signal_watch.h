// The watch an edit in place is given: it stops at the first SIGINT, SIGTERM or SIGHUP, up to
// the rename; a second one ends the program at once, without leaving the temporary file behind.
#pragma once

#include "cli/output.h"
#include "scene/edit/replace_file.h"

class CSignalWatch final : public CReplaceWatch {
public:
    bool StopRequested() override { return StopSignal() != 0; }
    void Hold(bool held) override { HoldStopSignals(held); }
    void TempFile(const char* path) override { RemoveOnSecondSignal(path); }
};
