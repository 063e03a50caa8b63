#pragma once

// The private PulseAudio of the audio integration tests (scripts/harness/pulse-test-mic.sh):
// started in a fresh directory, its client environment set in this process, stopped by its
// process id at the end. Also the helpers those tests use to run the sound tools.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace vantrel_orvane_lib::testing {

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
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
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

// What a shell command prints; empty when it fails.
inline std::string run_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    if (pclose(p) != 0) return "";
  }
  return out;
}

class PulseServer {
 public:
  static std::filesystem::path harness() {
    return std::filesystem::path(__FILE__).parent_path() / "../../../scripts/harness/pulse-test-mic.sh";
  }

  // Starts the server; false (with the failure recorded) when it does not come up.
  bool start() {
    char pattern[] = "/tmp/orvane-pulse-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    dir_ = pattern;
    const auto env = run_output("bash '" + harness().string() + "' start '" + dir_.string() + "'");
    if (env.empty()) return false;
    std::istringstream lines(env);
    for (std::string line; std::getline(lines, line);) {
      const auto eq = line.find('=');
      if (eq != std::string::npos) setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
    }
    return true;
  }

  void stop() {
    if (dir_.empty()) return;
    std::system(("bash '" + harness().string() + "' stop '" + dir_.string() + "'").c_str());
    std::filesystem::remove_all(dir_);
    dir_.clear();
  }

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace vantrel_orvane_lib::testing
