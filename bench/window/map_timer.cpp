// Starts a program on an X display and reports how long it took until its first top-level
// window was mapped, and the program's peak resident memory up to shortly after that.
//   map_timer DISPLAY SETTLE_MS PROGRAM [ARGS...]   prints "<ms> <peak KiB>"
#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: map_timer DISPLAY SETTLE_MS PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(argv[1]);
    if (display == nullptr) {
        std::fprintf(stderr, "map_timer: cannot open display %s\n", argv[1]);
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", argv[1], 1);
        execvp(argv[3], argv + 3);
        _exit(127);
    }

    double mappedMs = -1;
    const int fd = ConnectionNumber(display);
    while (mappedMs < 0) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
                mappedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                break;
            }
        }
        if (mappedMs >= 0) break;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) break;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval wait{0, 100000};
        select(fd + 1, &fds, nullptr, nullptr, &wait);
    }

    // Let the window paint once, then stop the program and take its peak memory.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    XCloseDisplay(display);
    if (mappedMs < 0) {
        std::fprintf(stderr, "map_timer: %s mapped no window within 30 s\n", argv[3]);
        return 1;
    }
    std::printf("%.1f %ld\n", mappedMs, usage.ru_maxrss);
    return 0;
}
