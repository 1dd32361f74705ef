// The processes on this machine that a test made, found by an argument on their command
// line and an entry of their environment, such as the display the test started: detached
// processes are nobody's children, so their ids are not known otherwise.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A zombie is not listed: it has neither command line nor environment any more.

std::vector<pid_t> ProcessesWith(const std::string& argument, const std::string& envEntry);
