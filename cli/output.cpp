#include "cli/output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool COutput::Flush() {
    const char* p = pending.data();
    std::size_t left = error_ == 0 ? pending.size() : 0;
    while (left > 0) {
        const ssize_t put = ::write(STDOUT_FILENO, p, left);
        if (put >= 0) {
            p += put;
            left -= static_cast<std::size_t>(put);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Standard output left non-blocking by whoever started us: wait rather than spin.
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&out, 1, -1);
        } else if (errno != EINTR) {
            error_ = errno;  // EPIPE with SIGPIPE ignored, ENOSPC, EIO...
            break;
        }
    }
    pending.clear();
    return error_ == 0;
}

void COutput::ReportFailure() const {
    std::fprintf(stderr, "ovix-cli: cannot write the output: %s\n", std::strerror(error_));
}
