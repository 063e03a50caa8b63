#pragma once

// Other programs for the tests and benchmarks that need a desktop: child processes stopped by
// their id, and the GTK test window read through what it prints.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vantrel_orvane_lib::testing {

using namespace std::chrono_literals;

inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// A child process stopped by its id; its stdout, when asked for, is read line by line on a
// thread of the test.
class Process {
 public:
  Process(std::vector<std::string> argv, bool capture, const std::string& input = {}, bool quiet = false) {
    int out[2] = {-1, -1}, in[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (capture) {
      if (pipe2(out, O_CLOEXEC) != 0) return;
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    }
    if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!input.empty()) {
      if (pipe2(in, O_CLOEXEC) != 0) return;
      posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    }
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!input.empty()) {
      close(in[0]);
      written_ = write(in[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
      close(in[1]);
    }
    if (capture) {
      close(out[1]);
      reader_ = std::thread([this, fd = out[0]] { read_lines(fd); });
    }
  }
  ~Process() {
    stop();
    if (reader_.joinable()) reader_.join();
  }

  bool started() const { return pid_ > 0 && written_; }
  pid_t pid() const { return pid_; }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }

  // The exit status; a process still running after `bound` is stopped and gives -1 (a reader
  // of the clipboard waits for ever for an owner that does not answer).
  int wait(std::chrono::milliseconds bound = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        stop();
        return -1;
      }
      std::this_thread::sleep_for(5ms);
    }
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Everything it printed, byte for byte.
  std::string output() {
    std::lock_guard lock(mutex_);
    return raw_;
  }
  bool closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  void read_lines(int fd) {
    std::string pending;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      {
        std::lock_guard lock(mutex_);
        raw_.append(buffer, static_cast<std::size_t>(n));
      }
      for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        std::lock_guard lock(mutex_);
        lines_.push_back(pending.substr(0, end));
        pending.erase(0, end + 1);
      }
    }
    close(fd);
    std::lock_guard lock(mutex_);
    if (!pending.empty()) lines_.push_back(pending);
    closed_ = true;
  }

  pid_t pid_ = 0;
  bool written_ = true;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::string raw_;
  bool closed_ = false;
};

inline int run(std::vector<std::string> argv) {
  Process p(std::move(argv), false);
  return p.started() ? p.wait() : -1;
}

// What a program prints, whole.
inline std::string output_of(std::vector<std::string> argv) {
  Process p(std::move(argv), true);
  if (!p.started()) return "<not started>";
  if (p.wait() == -1) return "<no answer>";
  eventually([&] { return p.closed(); }, 5s);
  return p.output();
}

// The other application: the GTK test window, read through what it prints.
class TestWindow {
 public:
  TestWindow(const std::string& binary, const std::string& fields) : process_({binary, "--fields=" + fields}, true) {}

  bool ready() {
    return eventually([&] { return !events("ready").empty(); }, 20s);
  }
  std::vector<nlohmann::json> events(const std::string& kind) {
    std::vector<nlohmann::json> out;
    for (const auto& line : process_.lines()) {
      auto event = nlohmann::json::parse(line, nullptr, false);
      if (!event.is_discarded() && event.value("event", "") == kind) out.push_back(event);
    }
    return out;
  }
  // The widget's latest text: the last change it printed.
  std::optional<std::string> text(const std::string& widget) {
    const auto lines = process_.lines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      auto event = nlohmann::json::parse(*it, nullptr, false);
      if (!event.is_discarded() && event.value("event", "") == "changed" && event.value("widget", "") == widget) {
        return event.value("text", "");
      }
    }
    return std::nullopt;
  }
  bool shows(const std::string& widget, const std::string& expected, std::chrono::milliseconds timeout = 10s) {
    return eventually([&] { return text(widget) == expected; }, timeout);
  }
  pid_t pid() const { return process_.pid(); }

 private:
  Process process_;
};

}  // namespace vantrel_orvane_lib::testing
