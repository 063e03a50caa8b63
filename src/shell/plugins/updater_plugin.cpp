/*
 * Runs the updater's commands one after another on a thread of their own, so that a download does
 * not hold up the caller. UpdaterPlugin::handle checks the arguments at once, wraps the work and
 * the responder in a job and posts it to UpdaterJobs; the job's outcome settles the responder
 * later. `check` gives the page an id for the found update, `download` needs it and gives one for
 * the archive, and `install` needs both. A mutex guards the queue and the two flags.
 */
#include "shell/plugins/updater_plugin.hpp"

#include <utility>

#include "shell/plugins/channel_ref.hpp"
#include "shell/plugins/texts.hpp"

namespace vantrel_orvane_lib::plugins {

namespace {

struct FoundUpdate : Resources::Resource {
  explicit FoundUpdate(SelfUpdate::Found update) : found(std::move(update)) {}
  SelfUpdate::Found found;
};

// Holds the path, not the bytes: the archive itself stays on disk.
struct DownloadedArchive : Resources::Resource {
  explicit DownloadedArchive(std::filesystem::path file) : path(std::move(file)) {}
  std::filesystem::path path;
};

Json update_metadata(Resources::Rid rid, const SelfUpdate::Found& found) {
  Json metadata = Json::object();
  metadata["rid"] = rid;
  metadata["currentVersion"] = found.current_version;
  metadata["version"] = found.version;
  // Absent optional fields are left out, not sent as null.
  if (found.date) metadata["date"] = *found.date;
  if (found.body) metadata["body"] = *found.body;
  metadata["rawJson"] = found.raw_json;
  return metadata;
}

// The download's channel messages: {"event": "Started", "data": {"contentLength": n}},
// {"event": "Progress", "data": {"chunkLength": n}}, {"event": "Finished"}.
SelfUpdate::OnProgress channel_progress(shell::AppHandle& app, ChannelRef channel) {
  // `app` is held by reference and must outlive the download.
  return [&app, channel = std::move(channel)](const SelfUpdate::Progress& progress) {
    Json message = Json::object();
    switch (progress.kind) {
      case SelfUpdate::Progress::Kind::Started: {
        message["event"] = "Started";
        Json data = Json::object();
        // Without an announced length, `data` is sent as an empty object.
        if (progress.length) data["contentLength"] = *progress.length;
        message["data"] = std::move(data);
        break;
      }
      case SelfUpdate::Progress::Kind::Chunk:
        message["event"] = "Progress";
        message["data"] = Json{{"chunkLength", progress.length.value_or(0)}};
        break;
      case SelfUpdate::Progress::Kind::Finished: message["event"] = "Finished"; break;
    }
    app.emit_to(channel.window, channel.event(), dump(message));
  };
}

void settle(dispatch::Responder& responder, const Result<Json>& outcome) {
  if (outcome) {
    responder.resolve(dump(outcome.value()));
  } else {
    dispatch::reject_with_text(responder, outcome.error().text);
  }
}

}  // namespace

// The thread starts in the initializer list and uses the mutex, queue and flags at once, so
// thread_ must stay the last member declared.
UpdaterJobs::UpdaterJobs(std::shared_ptr<SelfUpdate> update) : update_(std::move(update)), thread_([this] { run(); }) {}

UpdaterJobs::~UpdaterJobs() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  update_->cancel();
  // Already joined if stop() returned true; otherwise this waits for the running job without a
  // deadline.
  if (thread_.joinable()) thread_.join();
}

bool UpdaterJobs::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
  return true;
}

void UpdaterJobs::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) break;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    // Unlocked while the job runs, so that post and stop can take the mutex; busy_ tells stop that
    // a job is still going.
    lock.unlock();
    job();
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
  // Dropped jobs answer through their responders' destructors.
  jobs_.clear();
}

bool UpdaterJobs::stop(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  changed_.notify_all();
  lock.unlock();
  // Called without the mutex, which the ending job needs to clear busy_.
  update_->cancel();
  lock.lock();
  const bool idle = changed_.wait_until(lock, deadline, [this] { return !busy_; });
  lock.unlock();
  update_->clear_staging();
  // Joined only when idle, since joining a running job could overrun the deadline; the destructor
  // joins it then.
  if (idle && thread_.joinable()) thread_.join();
  return idle;
}

UpdaterPlugin::UpdaterPlugin(std::shared_ptr<UpdaterJobs> jobs, std::shared_ptr<Resources> resources)
    : CommandTable("updater"), jobs_(std::move(jobs)), resources_(std::move(resources)) {}

bool UpdaterPlugin::handle(std::string_view command, dispatch::CommandCall& call) {
  using Job = std::function<Result<Json>()>;
  Job work;
  const std::string window = call.window_label;
  auto& update = jobs_->update();
  auto resources = resources_;
  try {
    const Args args(command, call.body);
    const auto found_of = [&](std::string_view key) {
      const auto rid = args.unsigned_integer(key);
      auto found = resources->get_as<FoundUpdate>(window, rid);
      if (!found) throw CommandError(texts::unknown_resource(rid));
      return found;
    };
    if (command == "check") {
      work = [&update, resources, window]() -> Result<Json> {
        auto checked = update.check();
        if (!checked) return checked.error();
        if (!checked.value()) return Json(nullptr);
        const auto& found = *checked.value();
        const auto rid = resources->add(window, std::make_shared<FoundUpdate>(found));
        return update_metadata(rid, found);
      };
    } else if (command == "download" || command == "download_and_install") {
      auto found = found_of("rid");
      auto progress = channel_progress(call.app, channel_arg(args, "onEvent", window));
      const bool install = command == "download_and_install";
      // The shared pointer `found` keeps the update alive even if the page closes its id before
      // the job runs.
      work = [&update, resources, window, found, progress, install]() -> Result<Json> {
        auto archive = update.download(found->found, progress);
        if (!archive) return archive.error();
        if (!install) return Json(resources->add(window, std::make_shared<DownloadedArchive>(archive.value())));
        if (auto installed = update.install(found->found, archive.value()); !installed) return installed.error();
        return Json(nullptr);
      };
    } else if (command == "install") {
      auto found = found_of("updateRid");
      const auto bytes_rid = args.unsigned_integer("bytesRid");
      auto archive = resources->get_as<DownloadedArchive>(window, bytes_rid);
      if (!archive) throw CommandError(texts::unknown_resource(bytes_rid));
      // Closing the id does not free the archive's entry, as the job holds its own pointer; the id
      // is spent even if the install fails.
      work = [&update, resources, window, found, archive, bytes_rid]() -> Result<Json> {
        (void)resources->close(window, bytes_rid);
        if (auto installed = update.install(found->found, archive->path); !installed) return installed.error();
        return Json(nullptr);
      };
    } else {
      // The responder is still in `call` here, since only a recognized command moves it out.
      return false;
    }
  } catch (const CommandError& error) {
    dispatch::reject_with_text(*call.responder, error.what());
    return true;
  }
  // std::function needs a copyable target, so the responder moves into a shared pointer; it also
  // stays at hand for the refusal when post returns false.
  auto responder = std::shared_ptr<dispatch::Responder>(std::move(call.responder));
  const bool queued = jobs_->post([responder, work = std::move(work)] { settle(*responder, work()); });
  if (!queued) dispatch::reject_with_text(*responder, texts::kUpdaterStopped);
  return true;
}

}  // namespace vantrel_orvane_lib::plugins
