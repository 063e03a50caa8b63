/*
 * Runs the registered steps one after another, each on a new thread, while the calling thread
 * waits no longer than that step's deadline. The two threads share a small state block guarded by
 * its mutex, through which the step reports its end. A step that finishes in time is joined; one
 * that does not is detached, and the next one starts.
 */
#include "shell/exit_steps.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/log.hpp"

namespace vantrel_orvane_lib::shell {

namespace {

constexpr std::string_view kLogTarget = "orvane_shell::exit";
constexpr std::string_view kOverran = "Étape de sortie interrompue : délai dépassé";
constexpr std::string_view kFailed = "Étape de sortie en échec";

// Shared with the step's thread, which may outlive the wait.
struct Running {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool failed = false;
};

}  // namespace

void ExitSteps::add(std::string name, std::chrono::milliseconds bound, Step step) {
  steps_.push_back({std::move(name), bound, std::move(step)});
}

std::vector<ExitSteps::Report> ExitSteps::run(AppHandle& app) {
  std::vector<Report> reports;
  for (const auto& entry : steps_) {
    // Taken before the thread starts, so starting it counts against the bound. Steps of 1 s and
    // 500 ms hold up the exit by about 1.5 s at worst.
    const auto deadline = Clock::now() + entry.bound;
    auto running = std::make_shared<Running>();
    Outcome outcome = Outcome::Done;
    try {
      // The thread gets its own copies of the step and of the shared pointer, so a step left
      // behind relies on neither this loop's locals nor steps_.
      std::thread thread([running, step = entry.step, &app, deadline] {
        bool failed = false;
        try {
          step(app, deadline);
        } catch (...) {
          failed = true;
        }
        {
          std::lock_guard lock(running->mutex);
          running->done = true;
          running->failed = failed;
        }
        running->finished.notify_all();
      });
      std::unique_lock lock(running->mutex);
      // The predicate catches a step that finished before the wait began, and ignores spurious
      // wake-ups.
      if (running->finished.wait_until(lock, deadline, [&] { return running->done; })) {
        outcome = running->failed ? Outcome::Failed : Outcome::Done;
        lock.unlock();
        thread.join();
      } else {
        // If the step throws after this point, the report still says Overran.
        outcome = Outcome::Overran;
        lock.unlock();
        thread.detach();
      }
    } catch (const std::system_error&) {
      outcome = Outcome::Failed;  // no thread to run it on
    }
    if (outcome == Outcome::Overran) log::warn(kLogTarget, kOverran, {{"step", entry.name}});
    if (outcome == Outcome::Failed) log::warn(kLogTarget, kFailed, {{"step", entry.name}});
    reports.push_back({entry.name, outcome});
  }
  return reports;
}

}  // namespace vantrel_orvane_lib::shell
