// Starts a program on the X display and prints, once its first window is mapped, the
// microseconds from the start and the program's resident memory at that moment, then ends it:
//     first_map PROGRAM [ARG...]   ->   "map_us=12345 rss_kb=45678"
// The same outside watch serves the desktop program and the toolkit's hello-world, so neither
// carries code for being measured.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: first_map PROGRAM [ARG...]\n");
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "first_map: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_request_check(x, xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask));

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    if (child < 0) return 2;

    // Bounded: a program that ends or shows nothing within the limit is a failed measurement.
    const auto limit = start + std::chrono::seconds(30);
    int status = 1;
    bool ended = false;
    while (status != 0 && !ended && std::chrono::steady_clock::now() < limit) {
        pollfd display{xcb_get_file_descriptor(x), POLLIN, 0};
        poll(&display, 1, 100);
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
            std::free(event);
            if (!mapped || status == 0) continue;
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
            std::printf("map_us=%lld rss_kb=%ld\n", static_cast<long long>(us), ResidentKb(child));
            status = 0;
        }
        if (xcb_connection_has_error(x)) break;
        ended = waitpid(child, nullptr, WNOHANG) == child;
    }
    if (status != 0) std::fprintf(stderr, "first_map: %s showed no window\n", argv[1]);
    if (ended) {
        xcb_disconnect(x);
        return status;
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    xcb_disconnect(x);
    return status;
}
