// Standard output through one buffer, written with write(2) so that every failure is seen: the
// first one is kept, and from then on nothing more is written, so the caller can stop reading
// and report it once.
#pragma once

#include <string>

class COutput {
public:
    // Text appended here goes out at the next Flush.
    std::string pending;

    // Writes what is pending (and drops it); false once any write has failed.
    bool Flush();
    bool Failed() const { return error_ != 0; }
    // "ovix-cli: cannot write the output: <reason>" on standard error.
    void ReportFailure() const;

private:
    int error_ = 0;  // errno of the first failed write
};
