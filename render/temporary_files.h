// The temporary files an output is written into before it is renamed into place, known to the
// signal handlers so that an interrupted run leaves none behind. The list lives in memory shared
// with the processes forked after it is made (the frame workers), so that the process that
// forked them can remove what one of them left when it died without a word.
#pragma once

#include <sys/types.h>

// Makes the shared list and installs the handlers for the signals that end a run (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU): each removes this process's
// temporary files, ends the children it was given, and then ends the process by the same
// signal. Call once, before any thread is started or process forked.
void RemoveTemporariesOnSignals();

// Adds path to the list for this process; the handle is for ForgetTemporary. Returns -1 when the
// list is full or was never made: the file is then only not removed on a signal.
int TrackTemporary(const char* path);
// The file was renamed into place or removed: it is no longer this run's to remove.
void ForgetTemporary(int handle);

// Removes the temporary files that process pid (a child that has died) left in the list.
void RemoveTemporariesOf(pid_t pid);

// The children that a signal ends with this process: it sends them SIGTERM, waits for them a
// moment (they remove their own files), and kills those still there. count 0 forgets them.
void EndChildrenOnSignals(const pid_t* children, int count);
