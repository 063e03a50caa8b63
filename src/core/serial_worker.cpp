/*
 * Runs posted jobs on one lazily started thread. `post` appends under the mutex and wakes `run`,
 * which takes jobs from the front; the destructor sets `closing_` and joins once the queue is
 * drained.
 */
#include "core/serial_worker.hpp"

#include <pthread.h>

#include <exception>

namespace vantrel_orvane_lib {

SerialWorker::SerialWorker(std::string name, std::function<void(std::string_view)> on_error)
    : name_(std::move(name)), on_error_(std::move(on_error)) {}

SerialWorker::~SerialWorker() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SerialWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  changed_.notify_all();
}

void SerialWorker::run() {
  // Linux rejects a name longer than 15 bytes plus the terminator, so it is cut first.
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // closing, nothing left
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    // Unlocked while the job runs, so `post` never waits for a job and a job may itself post.
    lock.unlock();
    // One failing job must not end the worker: every later call would go unanswered.
    try {
      job();
    } catch (const std::exception& e) {
      if (on_error_) on_error_(e.what());
    } catch (...) {
      if (on_error_) on_error_("exception");
    }
    lock.lock();
  }
}

}  // namespace vantrel_orvane_lib
