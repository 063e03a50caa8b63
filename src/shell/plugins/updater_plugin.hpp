#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/result.hpp"
#include "shell/plugins/module.hpp"
#include "shell/plugins/resources.hpp"

namespace vantrel_orvane_lib::plugins {

// What the updater plugin asks of the self-update; the start-up root hands in the real one.
class SelfUpdate {
 public:
  // A release newer than the running version.
  struct Found {
    std::string current_version;
    std::string version;
    std::optional<std::string> date;
    std::optional<std::string> body;
    Json raw_json;
    std::string url;
    std::string signature;
  };
  // One message of a download's channel: its start, with the announced length when there is
  // one; a received piece, with its length; its end.
  struct Progress {
    enum class Kind { Started, Chunk, Finished } kind;
    std::optional<std::uint64_t> length;
  };
  using OnProgress = std::function<void(const Progress&)>;

  virtual ~SelfUpdate() = default;
  // The newer release, or nothing when the running version is the latest.
  virtual Result<std::optional<Found>> check() = 0;
  // The update's archive, downloaded into staging.
  virtual Result<std::filesystem::path> download(const Found& update, const OnProgress& progress) = 0;
  // Verifies the downloaded archive and installs it; staging is emptied whatever the outcome.
  virtual Result<void> install(const Found& update, const std::filesystem::path& archive) = 0;
  // From any thread, at exit: a download in flight fails at once, and so does any later one.
  virtual void cancel() = 0;
  // Removes whatever staging holds.
  virtual void clear_staging() = 0;
};

// The thread the updater's commands run on, shared with the exit step that stops it.
class UpdaterJobs {
 public:
  explicit UpdaterJobs(std::shared_ptr<SelfUpdate> update);
  ~UpdaterJobs();
  UpdaterJobs(const UpdaterJobs&) = delete;
  UpdaterJobs& operator=(const UpdaterJobs&) = delete;

  SelfUpdate& update() { return *update_; }
  // Queues `job`; false once stopping, when it will not run.
  bool post(std::function<void()> job);
  // Exit: cancels a download in flight, drops queued jobs, waits for the running one until
  // `deadline`, then empties staging. False when the job was still running at the deadline.
  bool stop(std::chrono::steady_clock::time_point deadline);

 private:
  void run();

  std::shared_ptr<SelfUpdate> update_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// `updater`: `check`, `download`, `install` and `download_and_install`, answered from the jobs'
// thread. A found update and a downloaded archive are resources of the calling window.
class UpdaterPlugin : public CommandTable {
 public:
  UpdaterPlugin(std::shared_ptr<UpdaterJobs> jobs, std::shared_ptr<Resources> resources);

  bool handle(std::string_view command, dispatch::CommandCall& call) override;

 private:
  std::shared_ptr<UpdaterJobs> jobs_;
  std::shared_ptr<Resources> resources_;
};

}  // namespace vantrel_orvane_lib::plugins
