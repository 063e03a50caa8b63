#pragma once

// A private PulseAudio for the sound integration tests (scripts/harness/pulse-test-mic.sh): its
// default output is the null sink "orvane_speakers", its test microphone hears
// "orvane_test_sink". Also the child processes (players) those tests start.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace vantrel_orvane_lib::testing {

inline const std::filesystem::path kPulseHarness =
    std::filesystem::path(__FILE__).parent_path() / "../../../scripts/harness/pulse-test-mic.sh";

// The standard output of a shell command; empty when it fails.
inline std::string run_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    if (pclose(p) != 0) return "";
  }
  return out;
}

// A child process, ended by its id when the test is done with it.
class Child {
 public:
  explicit Child(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
  }
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    wait();
  }
  int wait() {
    int status = -1;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Starts the server in a fresh directory and points this process's clients at it; false when it
// did not start.
inline bool start_test_pulse(std::filesystem::path& dir) {
  char pattern[] = "/tmp/orvane-pulse-XXXXXX";
  if (!mkdtemp(pattern)) return false;
  dir = pattern;
  const auto env = run_output("bash '" + kPulseHarness.string() + "' start '" + dir.string() + "'");
  if (env.empty()) return false;
  std::istringstream lines(env);
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
  }
  return true;
}

// Stops the server by its process id; with `remove`, its directory goes too.
inline void stop_test_pulse(const std::filesystem::path& dir, bool remove = true) {
  std::system(("bash '" + kPulseHarness.string() + "' stop '" + dir.string() + "'").c_str());
  if (remove) std::filesystem::remove_all(dir);
}

}  // namespace vantrel_orvane_lib::testing
