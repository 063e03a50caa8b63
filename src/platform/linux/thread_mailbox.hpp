#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/error.hpp"

namespace vantrel_orvane_lib::platform::linux_impl {

// Work handed to the one thread that owns a connection, each caller waiting for its own
// result. Once that thread has failed, waiting and later calls fail with its text instead of
// waiting for ever. The owning thread polls `fd()`, then calls `clear_wake` and `drain`.
class ThreadMailbox {
 public:
  ThreadMailbox() : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wake_fd_ < 0) failure_ = "Raccourcis globaux indisponibles : réveil du fil impossible";
  }
  ~ThreadMailbox() {
    if (wake_fd_ >= 0) ::close(wake_fd_);
  }
  ThreadMailbox(const ThreadMailbox&) = delete;
  ThreadMailbox& operator=(const ThreadMailbox&) = delete;

  int fd() const { return wake_fd_; }

  // Any thread but the owner's: runs `work` there and waits; its exception comes back here.
  void run(std::function<void()> work) {
    std::future<void> done;
    {
      std::lock_guard lock(mutex_);
      if (failure_) throw PlatformError(*failure_);
      jobs_.push_back(Job{std::move(work), {}});
      done = jobs_.back().done.get_future();
    }
    const std::uint64_t one = 1;
    if (::write(wake_fd_, &one, sizeof one) < 0) {
      // The counter only saturates; the owner still sees it readable.
    }
    done.get();
  }

  // Owner thread.
  void clear_wake() {
    std::uint64_t count = 0;
    if (::read(wake_fd_, &count, sizeof count) < 0) {
      // Nothing to read means another wake-up was already taken.
    }
  }

  // Owner thread: runs what is waiting, in order.
  void drain() {
    for (;;) {
      Job job;
      {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      try {
        job.work();
        job.done.set_value();
      } catch (...) {
        job.done.set_exception(std::current_exception());
      }
    }
  }

  // Owner thread, as it ends: what waits and what comes later fails with `text`.
  void fail(const std::string& text) {
    std::deque<Job> waiting;
    {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = text;
      waiting.swap(jobs_);
    }
    for (auto& job : waiting) job.done.set_exception(std::make_exception_ptr(PlatformError(*failure_)));
  }

 private:
  struct Job {
    std::function<void()> work;
    std::promise<void> done;
  };

  int wake_fd_;
  std::mutex mutex_;
  std::deque<Job> jobs_;
  std::optional<std::string> failure_;
};

}  // namespace vantrel_orvane_lib::platform::linux_impl
