// Standard output through one buffer, written with write(2) so that every failure is seen: the
// first one is kept, and from then on nothing more is written, so the caller can stop reading
// and report it once. Messages on standard error go through the same kind of writer, and the
// first SIGINT, SIGTERM or SIGHUP stops the output at a line end.
#pragma once

#include <string>
#include <string_view>

class COutput {
public:
    // Text appended here goes out at the next Flush.
    std::string pending;

    // Writes what is pending (and drops it); false once any write has failed or a stop signal
    // came. After a stop signal only the rest of a line already begun is written.
    bool Flush();
    bool Failed() const;
    // "ovix-cli: cannot write the output: <reason>" on standard error, after a failed write.
    void ReportFailure() const;

private:
    int error_ = 0;        // errno of the first failed write
    bool midLine_ = false; // the last byte written was not a line end
};

// A line on standard error, printf-style. Waits when the stream was left non-blocking, as
// standard output does: stdio would drop what does not fit in the pipe at once.
void ErrorMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// From here on SIGINT, SIGTERM and SIGHUP (those not ignored when the program started) ask it to
// stop: reading ends, the line being written is finished. A second one ends it at once (after
// removing the file named by RemoveOnSecondSignal).
void CatchStopSignals();
// The signal that asked to stop, or 0.
int StopSignal();
// Holds back (or lets through again) SIGINT, SIGTERM and SIGHUP on this thread: a step that must
// not be cut in two.
void HoldStopSignals(bool held);
// The file (null: none) that the second signal removes before it ends the program, such as a
// temporary file half written; set it with the signals held. False when the name is too long.
bool RemoveOnSecondSignal(const char* path);
