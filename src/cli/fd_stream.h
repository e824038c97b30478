#pragma once
// Standard output and standard error of tavwriter-cli: streams over the descriptors that
// keep the system's reason of the first write that failed, so that output lost on a full disk
// is not reported as a success.
#include <streambuf>
#include <string>

namespace tav::cli {

class FdStreamBuf : public std::streambuf {
  public:
    explicit FdStreamBuf(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    ~FdStreamBuf() override { sync(); }
    FdStreamBuf(const FdStreamBuf&) = delete;
    FdStreamBuf& operator=(const FdStreamBuf&) = delete;

    // The errno of the first write that failed; 0 while every byte went out.
    int Error() const { return error_; }

  protected:
    int_type overflow(int_type c) override;
    int sync() override;

  private:
    // Writes the buffered bytes; false when they could not all be written.
    bool Drain();

    int fd_;
    int error_ = 0;
    char buffer_[4096];
};

// The exit status of a run whose streams are given: a write error on standard output or
// standard error (other than a reader that closed its pipe) makes a successful run fail,
// told on standard error when that can still be written.
int StatusAfterOutput(int status, const FdStreamBuf& out, FdStreamBuf& err);

}  // namespace tav::cli
