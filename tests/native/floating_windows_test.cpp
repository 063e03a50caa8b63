// Pinning of the floating windows and the work-area insets, on the fake application handle and
// the fake display.
#include <gtest/gtest.h>

#include <array>

#include "floating_windows/floating_windows.hpp"
#include "platform/fake/fake_app_handle.hpp"
#include "platform/fake/fake_hid.hpp"
#include "platform/fake/fake_tray.hpp"
#include "platform/fake/fake_work_area.hpp"
#include "speechmike/speechmike.hpp"
#include "startup/lib.hpp"
#include "support/call.hpp"

namespace vantrel_orvane_lib {
namespace {

using platform::ScreenRect;
using platform::WorkAreaInsets;
using Hints = std::vector<std::string>;

const Hints kBothPinned = {
    "all-workspaces:ambient-widget", "no-activation:ambient-widget", "keep-above:ambient-widget",
    "skip-taskbar:ambient-widget",   "all-workspaces:overlay",       "keep-above:overlay",
    "skip-taskbar:overlay",
};

TEST(FloatingWindows, TheSetupRoutinePinsBothAfterTheTrayAndTheCommandAgainTheSameWay) {
  fake::FakeAppHandle app;
  speechmike::ListenerEnv hid;
  hid.hid = std::make_shared<fake::FakeHid>(std::make_shared<fake::VirtualHidClock>());
  hid.start_thread = [](std::function<void()>) {};  // the listener has tests of its own
  app.states().manage<speechmike::SpeechMikeState>(hid);
  fake::FakeTrayBackend trays;
  std::array<std::uint8_t, 4 * 4 * 4> pixels{};
  ASSERT_EQ(setup_app(app, trays, platform::RgbaImage{4, 4, pixels}, [](auto) {}), std::nullopt);
  EXPECT_EQ(trays.icons().size(), 1u);
  EXPECT_EQ(app.window_hints(), kBothPinned);
  EXPECT_TRUE(app.window_calls().empty());  // nothing shown or focused

  EXPECT_EQ(testing::call(app, "pin_floating_windows_to_all_desktops", "{}"), "resolve null");
  Hints twice = kBothPinned;
  twice.insert(twice.end(), kBothPinned.begin(), kBothPinned.end());
  EXPECT_EQ(app.window_hints(), twice);
}

TEST(FloatingWindows, AMissingWindowIsSkipped) {
  const struct {
    std::vector<std::string> windows;
    Hints hints;
  } cases[] = {
      {{"main"}, {}},
      {{"main", "overlay"}, {"all-workspaces:overlay", "keep-above:overlay", "skip-taskbar:overlay"}},
      {{"ambient-widget"},
       {"all-workspaces:ambient-widget", "no-activation:ambient-widget", "keep-above:ambient-widget",
        "skip-taskbar:ambient-widget"}},
  };
  for (const auto& c : cases) {
    fake::FakeAppHandle app;
    app.set_windows(c.windows);
    all_desktops::pin_floating_windows(app);
    EXPECT_EQ(app.window_hints(), c.hints) << c.windows.size();
  }
}

TEST(WorkAreaInsets, BandsBetweenTheMonitorAndItsWorkArea) {
  const struct {
    const char* name;
    ScreenRect monitor;
    ScreenRect work;
    WorkAreaInsets insets;
  } cases[] = {
      {"bottom panel", {0, 0, 1920, 1080}, {0, 0, 1920, 1010}, {0, 0, 70, 0}},
      {"left dock", {0, 0, 1920, 1080}, {48, 0, 1872, 1080}, {0, 0, 0, 48}},
      {"top bar and right dock", {0, 0, 1440, 900}, {0, 25, 1380, 875}, {25, 60, 0, 0}},
      {"no panel", {0, 0, 1440, 900}, {0, 0, 1440, 900}, {0, 0, 0, 0}},
      {"monitor away from the origin", {1920, 0, 1280, 1024}, {1920, 30, 1280, 994}, {30, 0, 0, 0}},
      {"monitor left of the origin", {-1280, 0, 1280, 1024}, {-1232, 0, 1232, 1024}, {0, 0, 0, 48}},
      {"work area wider than the monitor", {0, 0, 1920, 1080}, {-10, -5, 1950, 1100}, {0, 0, 0, 0}},
      {"empty work area", {0, 0, 1920, 1080}, {0, 0, 0, 0}, {0, 1920, 1080, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::insets_between(c.monitor, c.work), c.insets) << c.name;
}

class InsetsCommand : public ::testing::Test {
 protected:
  InsetsCommand() {
    auto area = std::make_unique<fake::FakeWorkArea>();
    area_ = area.get();
    app_.states().manage<floating_windows::FloatingWindowsState>(std::move(area));
  }

  // The dispatch runs commands on the main loop.
  std::string on_main() {
    std::string answer;
    app_.run_on_main([&] { answer = testing::call(app_, "screen_work_area_insets", "{}"); });
    app_.pump();
    return answer;
  }

  fake::FakeAppHandle app_;
  fake::FakeWorkArea* area_ = nullptr;
};

TEST_F(InsetsCommand, AnswersThePrimaryMonitorsBandsInKeyOrder) {
  area_->set_primary(platform::MonitorArea{{0, 0, 1920, 1080}, {0, 0, 1920, 1010}});
  EXPECT_EQ(on_main(), R"(resolve {"top":0,"right":0,"bottom":70,"left":0})");
}

TEST_F(InsetsCommand, NoMonitorOrOffTheMainThreadGivesFourZeros) {
  EXPECT_EQ(on_main(), R"(resolve {"top":0,"right":0,"bottom":0,"left":0})");
  area_->set_primary(platform::MonitorArea{{0, 0, 1920, 1080}, {0, 0, 1920, 1010}});
  EXPECT_EQ(testing::call(app_, "screen_work_area_insets", "{}"), R"(resolve {"top":0,"right":0,"bottom":0,"left":0})");
}

}  // namespace
}  // namespace vantrel_orvane_lib
