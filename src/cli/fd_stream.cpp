#include "cli/fd_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

namespace tav::cli {

FdStreamBuf::int_type FdStreamBuf::overflow(int_type c) {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int FdStreamBuf::sync() {
    return Drain() ? 0 : -1;
}

bool FdStreamBuf::Drain() {
    const char* next = pbase();
    const char* end = pptr();
    bool ok = true;
    while (next < end) {
        const ssize_t n = ::write(fd_, next, static_cast<std::size_t>(end - next));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (error_ == 0) error_ = n < 0 ? errno : EIO;
            ok = false;
            break;
        }
        next += n;
    }
    // What could not be written is dropped: the stream goes on for the later lines, and the
    // error is kept for the exit status.
    setp(buffer_, buffer_ + sizeof buffer_);
    return ok;
}

int StatusAfterOutput(int status, const FdStreamBuf& out, FdStreamBuf& err) {
    // A reader that went away (a pager closed early) is not a failure of the run.
    const auto failed = [](int error) { return error != 0 && error != EPIPE; };
    const bool outFailed = failed(out.Error());
    const bool errFailed = failed(err.Error());
    if (outFailed) {
        std::ostream report(&err);
        report << "tavwriter-cli: standard output could not be written: "
               << std::strerror(out.Error()) << "\n";
        report.flush();
    }
    if ((outFailed || errFailed) && status == 0) return 1;
    return status;
}

}  // namespace tav::cli
