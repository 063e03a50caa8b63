#pragma once

// The one responder double of the native tests and the helper that makes a call with it.
// Answers may arrive on any thread (a command that answers from a worker), so the record is
// locked and can be waited for; a test that answers at once reads it just the same.
// call(app, name, body) is the short form for the application's command table.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dispatch.hpp"
#include "core/json.hpp"
#include "startup/commands.hpp"

namespace vantrel_orvane_lib::testing {

// One answer: resolved or rejected, with its JSON text as the responder received it.
struct Answer {
  bool ok = false;
  std::string json;

  Json value() const { return Json::parse(json); }
  // "resolve <json>" or "reject <json>": a whole answer in one comparison.
  std::string text() const { return (ok ? "resolve " : "reject ") + json; }
};

// Every answer one responder was given, shared between the responder that the code under test
// holds (and may move to a worker) and the test.
class Answers {
 public:
  void record(bool ok, std::string json) {
    {
      std::lock_guard lock(mutex_);
      answers_.push_back({ok, std::move(json)});
    }
    changed_.notify_all();
  }

  int count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(answers_.size());
  }

  // The last answer; nothing before the first one.
  std::optional<Answer> last() const {
    std::lock_guard lock(mutex_);
    if (answers_.empty()) return std::nullopt;
    return answers_.back();
  }

  // The first answer, waiting up to `timeout` for it.
  std::optional<Answer> wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [this] { return !answers_.empty(); })) return std::nullopt;
    return answers_.front();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Answer> answers_;
};

class RecordingResponder : public dispatch::Responder {
 public:
  explicit RecordingResponder(std::shared_ptr<Answers> answers) : answers_(std::move(answers)) {}
  void resolve(std::string json) override { answers_->record(true, std::move(json)); }
  void reject(std::string json) override { answers_->record(false, std::move(json)); }

 private:
  std::shared_ptr<Answers> answers_;
};

// A responder and the record of what it is answered with.
inline std::pair<std::unique_ptr<dispatch::Responder>, std::shared_ptr<Answers>> recording_responder() {
  auto answers = std::make_shared<Answers>();
  return {std::make_unique<RecordingResponder>(answers), answers};
}

// Whatever takes a call: the dispatch over a table, the invoke handler, a plugin...
using CallTaker = std::function<bool(dispatch::CommandCall&)>;

// Hands one call to `take` as the page of `window` would and gives back its answer, given at
// once or later from a worker. Nothing when `take` leaves the call (it must then not answer);
// a call taken but unanswered within 10 s, or answered more than once, fails the test.
inline std::optional<Answer> call(const CallTaker& take, shell::AppHandle& app, std::string name, dispatch::Body body,
                                  std::string window = "main") {
  auto [responder, answers] = recording_responder();
  const std::string shown = name;
  dispatch::CommandCall c{app, std::move(window), std::move(name), std::move(body), std::move(responder)};
  if (!take(c)) {
    EXPECT_EQ(answers->count(), 0) << shown << ": a call left untaken is not answered";
    return std::nullopt;
  }
  auto answer = answers->wait();
  if (!answer) {
    ADD_FAILURE() << shown << " was not answered";
    return Answer{false, "\"unanswered\""};
  }
  EXPECT_EQ(answers->count(), 1) << shown << ": answered exactly once";
  return answer;
}

// The answer as one line ("resolve …", "reject …"), or "not taken".
inline std::string text(const std::optional<Answer>& answer) { return answer ? answer->text() : "not taken"; }

// A command of the application's table called from the main window, its answer as one line.
inline std::string call(shell::AppHandle& app, std::string name, std::string body) {
  return text(call([](dispatch::CommandCall& c) { return invoke_handler(std::move(c)); }, app, std::move(name),
                   std::move(body)));
}

}  // namespace vantrel_orvane_lib::testing
