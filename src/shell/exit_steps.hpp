#pragma once

// Work between the end of the main loop and the end of the process (the tray's "Quitter",
// plugin:process|exit): each step in registration order, each with its own bound, so quitting
// stays quick whatever a step waits for. Adding one is one line where the application is put
// together:
//   builder.exit_steps().add("presse-papiers", 1s, [](shell::AppHandle&, auto deadline) { ... });

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/app_handle.hpp"

namespace vantrel_orvane_lib::shell {

class ExitSteps {
 public:
  using Clock = std::chrono::steady_clock;
  // Runs on a thread of its own; should return by `deadline`, after which it is left behind
  // (the process ends without waiting for it). The main loop has ended: run_on_main tasks
  // no longer run.
  using Step = std::function<void(AppHandle& app, Clock::time_point deadline)>;

  enum class Outcome { Done, Failed, Overran };
  struct Report {
    std::string name;
    Outcome outcome;
    bool operator==(const Report&) const = default;
  };

  void add(std::string name, std::chrono::milliseconds bound, Step step);

  // Main thread, once the loop has ended. A step that throws or overruns is logged and the
  // next one runs.
  std::vector<Report> run(AppHandle& app);

 private:
  struct Entry {
    std::string name;
    std::chrono::milliseconds bound;
    Step step;
  };
  std::vector<Entry> steps_;
};

}  // namespace vantrel_orvane_lib::shell
