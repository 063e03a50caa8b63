// set_dock_visible through the application's command table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_app_handle.hpp"
#include "support/call.hpp"

namespace vantrel_orvane_lib {
namespace {

using testing::call;

// The main window's change is queued by the command and made by the main loop, so the answer comes
// before the effect.
TEST(DockCommand, TogglesTheMainWindowsTaskbarEntryOnTheMainLoop) {
  fake::FakeAppHandle app;
  EXPECT_EQ(call(app, "set_dock_visible", R"({"visible":false})"), "resolve null");
  EXPECT_EQ(call(app, "set_dock_visible", R"({"visible":true})"), "resolve null");
  // Asked from the page's thread, the window changes only once the main loop runs.
  EXPECT_TRUE(app.window_hints().empty());
  app.pump();
  // Both requests survive until the pump and run in the order they were made; neither is merged
  // into the other or dropped.
  EXPECT_EQ(app.window_hints(), (std::vector<std::string>{"skip-taskbar:main", "in-taskbar:main"}));
}

TEST(DockCommand, RefusesAMissingOrNonBooleanVisibleAndChangesNothing) {
  fake::FakeAppHandle app;
  // The string "false" and the number 0 are not converted to a boolean, and a capital V makes a
  // different key.
  for (const char* body :
       {"{}", R"({"visible":null})", R"({"visible":"false"})", R"({"visible":0})", R"({"Visible":true})"}) {
    const std::string answer = call(app, "set_dock_visible", body);
    EXPECT_TRUE(answer.starts_with("reject \"invalid args `visible` for command `set_dock_visible`")) << answer;
  }
  // Without the pump an empty list would prove nothing, since hints appear only once the main loop
  // runs.
  app.pump();
  EXPECT_TRUE(app.window_hints().empty());
}

TEST(DockCommand, WithoutAMainWindowAnswersAllTheSame) {
  fake::FakeAppHandle app;
  app.set_windows({"overlay"});
  EXPECT_EQ(call(app, "set_dock_visible", R"({"visible":false})"), "resolve null");
  app.pump();
  EXPECT_TRUE(app.window_hints().empty());
}

}  // namespace
}  // namespace vantrel_orvane_lib
