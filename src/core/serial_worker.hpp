#pragma once

// One thread that runs queued jobs one after another, in the order they were posted: the
// worker of commands that wait (a microphone to open, another program to read the clipboard)
// so that the main loop never does.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace vantrel_orvane_lib {

class SerialWorker {
 public:
  // `name` names the thread (15 characters are kept); `on_error` hears the text of an exception
  // a job let out, after which the worker goes on with the next job.
  SerialWorker(std::string name, std::function<void(std::string_view)> on_error);
  // Runs the jobs still queued, then ends the thread.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Queues `job` behind those already queued; the thread starts with the first job.
  void post(std::function<void()> job);

 private:
  void run();

  std::string name_;
  std::function<void(std::string_view)> on_error_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace vantrel_orvane_lib
