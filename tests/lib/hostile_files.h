// Files that misbehave the way a full disk or a device named as a file
// does, for the tests of the local file handling.
//
// FileSizeLimit: while it lives, no file of the process may grow beyond a
// number of bytes (the write fails as on a full disk, the signal that would
// end the process ignored). It is process-wide: a test holds it only around
// the one operation it checks.
//
// EndlessLine: a named pipe that gives one line without end (a byte
// repeated, no line feed) up to a cap, as /dev/zero would. After the reader
// closed it, taken() says how many bytes went in: a bounded reader takes
// little more than the pipe's and its stream's buffers, a reader of whole
// lines takes the cap.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace vorn::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
};

class EndlessLine {
 public:
  static constexpr size_t kCap = 16u << 20;     // far beyond any line buffer, quick to pass
  static constexpr size_t kBounded = 1u << 20;  // above the pipe's and a stream's buffers

  explicit EndlessLine(std::filesystem::path path, char fill = 'x') : path_(std::move(path)) {
    ::mkfifo(path_.c_str(), 0600);
    feeder_ = std::thread([this, fill] { feed(fill); });
  }
  ~EndlessLine() {
    stop_ = true;
    if (feeder_.joinable()) feeder_.join();
    std::filesystem::remove(path_);
  }
  EndlessLine(const EndlessLine&) = delete;
  EndlessLine& operator=(const EndlessLine&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Waits until the reader closed the pipe (or the cap was given).
  size_t taken() {
    if (feeder_.joinable()) feeder_.join();
    return taken_;
  }

 private:
  static constexpr auto kOpenWait = std::chrono::seconds(10);  // for a reader to open the pipe

  // Opening for writing without blocking fails until a reader has it open.
  int open_when_read() {
    const auto deadline = std::chrono::steady_clock::now() + kOpenWait;
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        ::fcntl(fd, F_SETFL, 0);
        return fd;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
  }

  // A write after the reader closed fails (EPIPE): the signal is held back
  // in this thread only.
  void feed(char fill) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    const int fd = open_when_read();
    if (fd < 0) return;
    const std::vector<char> chunk(4096, fill);
    while (taken_ < kCap) {
      const ssize_t n = ::write(fd, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      taken_ += static_cast<size_t>(n);
    }
    ::close(fd);
  }

  std::filesystem::path path_;
  std::atomic<bool> stop_{false};
  size_t taken_ = 0;
  std::thread feeder_;
};

}  // namespace vorn::testing
