/*
 * Checks how FakeOtherApps turns key chords into effects on a clipboard. Each test focuses an
 * application with chosen traits, sends it a chord directly or through delivery, and reads the
 * outcome back from the key log, the clipboard or the list of pasted texts. Latencies elapse
 * through apps.sleep, which delivery is also given as its own way to wait.
 */
#include <gtest/gtest.h>

#include "delivery/delivery.hpp"
#include "platform/fake/fake_accessibility.hpp"
#include "platform/fake/fake_other_apps.hpp"

namespace vantrel_orvane_lib::fake {
namespace {

using namespace std::chrono_literals;
using Outcome = FakeOtherApps::Outcome;

constexpr platform::Modifiers kCtrl = platform::kCtrl;
constexpr auto kCtrlShift = static_cast<platform::Modifiers>(platform::kCtrl | platform::kShift);

// The focused application answers each chord as a real one would; the log says how.
TEST(FakeOtherApps, ChordsCopyPasteOrInterruptAsTheFocusedApplicationWould) {
  struct Case {
    const char* name;
    FakeOtherApps::App app;
    platform::Modifiers modifiers;
    Outcome outcome;
    std::optional<std::string> clipboard_after;
  };
  // The clipboard holds "ancien" beforehand, so finding it again shows that the chord copied
  // nothing. Ctrl+C interrupts in a terminal, where Ctrl+Shift+C copies, while in an editor the
  // shifted chord does nothing.
  const std::vector<Case> cases = {
      {"Ctrl+C in an editor", {.selection = "trois"}, kCtrl, Outcome::copied, "trois"},
      {"nothing selected", {}, kCtrl, Outcome::nothing_selected, "ancien"},
      {"an application that ignores copies",
       {.selection = "trois", .ignores_copy = true},
       kCtrl,
       Outcome::ignored,
       "ancien"},
      {"Ctrl+C in a terminal", {.selection = "ls", .terminal = true}, kCtrl, Outcome::interrupted, "ancien"},
      {"Ctrl+Shift+C in a terminal", {.selection = "ls", .terminal = true}, kCtrlShift, Outcome::copied, "ls"},
      {"Ctrl+Shift+C in an editor", {.selection = "trois"}, kCtrlShift, Outcome::none, "ancien"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOtherApps apps;
    apps.clipboard->set_foreign_owner({{"UTF8_STRING", FakeClipboard::bytes("ancien")}});
    apps.focus(c.app);
    // Alt is held outside the chord: it must appear under held in the log without changing the
    // outcome that c.modifiers brings.
    apps.keys->hold(platform::kAlt, std::nullopt);
    ASSERT_FALSE(apps.keys->chord(c.modifiers, U'c'));
    ASSERT_EQ(apps.key_log().size(), 1u);
    EXPECT_EQ(apps.key_log()[0].outcome, c.outcome);
    EXPECT_EQ(apps.key_log()[0].held, platform::kAlt);
    EXPECT_EQ(apps.clipboard->text(), c.clipboard_after);
    if (c.outcome == Outcome::copied) {
      const auto content = apps.clipboard->content();
      EXPECT_EQ(content->items.size(), 3u);  // the editor's formats
    }
  }
}

TEST(FakeOtherApps, ACopyLandsAfterItsLatency) {
  FakeOtherApps apps;
  apps.clipboard->set_foreign_owner({{"UTF8_STRING", FakeClipboard::bytes("ancien")}});
  apps.focus({.selection = "trois", .copy_latency = 200ms});
  ASSERT_FALSE(apps.keys->chord(kCtrl, U'c'));
  apps.sleep(150ms);
  EXPECT_EQ(apps.clipboard->text(), "ancien");
  // 150 + 50 reaches the latency of 200 ms exactly, and the copy must already be visible at that
  // point.
  apps.sleep(50ms);
  EXPECT_EQ(apps.clipboard->text(), "trois");
}

// A paste through delivery: the application reads the text after its latency, which is the
// receipt when it comes within the wait.
TEST(FakeOtherApps, APasteIsReadAfterItsLatency) {
  // Delivery's wait for the receipt lies between the two latencies: 300 ms falls inside it and
  // 2500 ms outside.
  for (const auto& [latency, received] : {std::pair{300ms, true}, {2500ms, false}}) {
    FakeOtherApps apps;
    apps.focus({.paste_latency = latency});
    delivery::Timing timing;
    // Delivery's own pauses advance the fake application, so the paste latency runs out while
    // delivery waits.
    timing.sleep = [&apps](std::chrono::milliseconds d) { apps.sleep(d); };
    delivery::Facilities facilities{apps.clipboard, apps.keys, std::make_shared<FakeAccessibility>(), timing};
    EXPECT_EQ(delivery::paste_via_clipboard(facilities, "Bonjour", 80ms).ok(), received);
    if (received) {
      EXPECT_EQ(apps.pasted(), std::vector<std::string>{"Bonjour"});
    }
    // Both cases log a paste: the outcome tells how the application took the chord, not whether it
    // read the text in time.
    EXPECT_EQ(apps.key_log().back().outcome, Outcome::pasted);
  }
}

}  // namespace
}  // namespace vantrel_orvane_lib::fake
