// The input side both C++ peers share, written as a C++ user would: fgets a line, strtod the
// numbers, commas taken as blanks. Returns how many numbers the line held (the first nine kept),
// 0 for blank and comment lines, -1 at the end of the input.
#pragma once

#include <cstdio>
#include <cstdlib>

inline int ReadCamera(std::FILE* in, double (&v)[9]) {
    static char line[4096];
    if (!std::fgets(line, sizeof line, in)) return -1;
    int n = 0;
    char* p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == ',' || *p == '\r' || *p == '\n') ++p;
        if (*p == '\0' || *p == '#') return n;
        char* end;
        const double d = std::strtod(p, &end);
        if (end == p) return 99;  // not a number
        if (n < 9) v[n] = d;
        ++n;
        p = end;
    }
}
