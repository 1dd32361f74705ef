// The input side both C++ peers share, written as a C++ user would: fgets a line, strtod the
// numbers, commas taken as blanks. ReadCamera returns how many numbers the line held (the first
// nine kept), 0 for blank and comment lines, -1 at the end of the input.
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

// The peers' main: opens FILE (or reads standard input), hands each camera of nine numbers to
// print(v) and reports the other lines; status 1 when any line was bad, 2 when FILE won't open.
template <class Print>
int RunPeer(const char* name, int argc, char** argv, Print print) {
    std::FILE* in = argc > 1 ? std::fopen(argv[1], "r") : stdin;
    if (!in) {
        std::perror(name);
        return 2;
    }
    double v[9];
    int n;
    long lineNo = 0, bad = 0;
    while ((n = ReadCamera(in, v)) >= 0) {
        ++lineNo;
        if (n == 0) continue;
        if (n != 9) {
            std::fprintf(stderr, "%s: line %ld: expected nine numbers\n", name, lineNo);
            ++bad;
            continue;
        }
        print(v);
    }
    return bad > 0 ? 1 : 0;
}
