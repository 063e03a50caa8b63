/*
 * Feeds WebProcessWatch timed reports from named windows through a hand-set clock and checks each
 * decision. A case's reports share one watch, so their order matters; each case starts with a new
 * one.
 */
#include "shell/web_process_watch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel_orvane_lib::shell {
namespace {

using namespace std::chrono_literals;
using Decision = WebProcessWatch::Decision;

struct Report {
  WebProcessWatch::Clock::duration at;  // since the start
  const char* window;
  Decision expected;
};

TEST(WebProcessWatch, ReloadsOnceAndGivesUpOnASecondEndWithinTenSeconds) {
  struct Case {
    const char* name;
    std::vector<Report> reports;
  };
  // A different window 3 ms later still belongs to the same end, but 2 s later it counts as a new
  // one. A new end 6 s after the reload gives up, while one at exactly 10 s reloads, so the limit
  // itself is outside the window.
  const std::vector<Case> cases{
      {"one end reported by the three pages",
       {{0ms, "main", Decision::Reload},
        {2ms, "overlay", Decision::SameEnd},
        {3ms, "ambient-widget", Decision::SameEnd}}},
      {"a second end 6 s later",
       {{0ms, "overlay", Decision::Reload},
        {1ms, "main", Decision::SameEnd},
        {1ms, "ambient-widget", Decision::SameEnd},
        {6s, "main", Decision::GiveUp},
        {6s + 1ms, "overlay", Decision::SameEnd},
        {6s + 2ms, "ambient-widget", Decision::SameEnd}}},
      {"a second end after the calm", {{0ms, "main", Decision::Reload}, {10s, "main", Decision::Reload}}},
      {"a page reporting twice is a new end, even at once",
       {{0ms, "main", Decision::Reload}, {5ms, "main", Decision::GiveUp}}},
      {"a report a while after the first is a new end",
       {{0ms, "main", Decision::Reload}, {2s, "overlay", Decision::GiveUp}}},
      {"ends far apart reload each time",
       {{0ms, "main", Decision::Reload}, {30s, "main", Decision::Reload}, {60s, "overlay", Decision::Reload}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The watch's clock reads this variable by reference, so it must be declared first and outlive
    // the watch.
    WebProcessWatch::Clock::time_point now{};
    WebProcessWatch watch([&now] { return now; });
    // Starting an hour past the clock's zero keeps the first report far from a default time_point.
    const auto start = now + 1h;
    for (const auto& report : c.reports) {
      now = start + report.at;
      EXPECT_EQ(watch.ended(report.window), report.expected) << report.window;
    }
  }
}

}  // namespace
}  // namespace vantrel_orvane_lib::shell
