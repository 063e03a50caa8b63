#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vantrel_orvane_lib::shell {

// Decides what to do when the web process of the pages ends. The windows' pages share one
// process, so one end is reported once by each page, all at once: the first report decides,
// the others are the same end. A page that reports twice, or a report a while after the
// first, is a new end.
class WebProcessWatch {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Decision {
    SameEnd,  // another page's report of an end already decided
    Reload,   // reload every page
    GiveUp,   // a second end soon after the first: leave the pages as they are
  };

  // A second end sooner than this after the first is not reloaded (no reload loop).
  static constexpr Clock::duration kCalm = std::chrono::seconds(10);
  // The reports of one end arrive together, well within this.
  static constexpr Clock::duration kOneEnd = std::chrono::seconds(1);

  explicit WebProcessWatch(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

  // The page of window `label` lost its web process.
  Decision ended(std::string_view label);

 private:
  std::function<Clock::time_point()> now_;
  std::set<std::string, std::less<>> reported_;  // of the last end
  std::optional<Clock::time_point> last_end_;
};

}  // namespace vantrel_orvane_lib::shell
