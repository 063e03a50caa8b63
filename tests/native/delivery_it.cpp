// Text delivery on a real desktop: Xvfb (the suite's), openbox, a private D-Bus session with
// the accessibility bus started on demand, the GTK test window as the other application,
// lxterminal, xclip, and the keyboard layouts us, fr (AZERTY) and ru.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/json.hpp"
#include "deep_text/deep_text.hpp"
#include "delivery/delivery.hpp"
#include "platform/accessibility.hpp"
#include "platform/clipboard.hpp"
#include "platform/keys.hpp"
#include "startup/lib.hpp"
#include "support/delivery_suite.hpp"
#include "support/desktop_process.hpp"

namespace {

namespace deep_text = vantrel_orvane_lib::deep_text;
namespace delivery = vantrel_orvane_lib::delivery;
namespace platform = vantrel_orvane_lib::platform;
using namespace std::chrono_literals;
using namespace vantrel_orvane_lib::testing;

// The last character lies outside the Basic Multilingual Plane, and neither the us nor the ru
// layout has a key for É or œ, so typing this text cannot rest on the keys of the active layout
// alone.
const std::string kText = "Élève à 37,5 °C — « œdème » ½ ça où 😀";

using DeliveryIt = DeliverySuite;

// Typed, the bare paste chord, and the whole paste: the exact text in the entry, and after a
// paste the previous clipboard back.
TEST_F(DeliveryIt, TheTextLandsExactlyInEveryLayout) {
  // The expected content is kept apart from the way of delivery because the bare chord sets no
  // clipboard of its own: it pastes what xclip holds, "ancien", while the two other ways deliver
  // kText.
  struct Way {
    const char* name;
    std::string expected;
    std::function<vantrel_orvane_lib::Result<void>(delivery::Facilities&)> deliver;
  };
  const std::vector<Way> ways = {
      {"typed", kText, [](delivery::Facilities& f) { return f.keys->type_text(kText); }},
      {"chord", "ancien",
       [](delivery::Facilities& f) -> vantrel_orvane_lib::Result<void> {
         // The chord reports a failure as an optional error of its own type; its detail is carried
         // over so that the three ways share one result type and one check.
         if (const auto failed = f.keys->chord(platform::kCtrl, U'v')) return vantrel_orvane_lib::Error{failed->detail};
         return {};
       }},
      {"pasted", kText, [](delivery::Facilities& f) { return delivery::inject_text(f, kText); }},
  };
  // Under ru the key that gives v on a us keyboard gives a Cyrillic letter, so the Ctrl+V chord is
  // also tried where the active layout has no Latin v.
  for (const std::string layout : {"us", "fr", "ru"}) {
    ASSERT_EQ(run({"setxkbmap", layout}), 0);
    for (const auto& way : ways) {
      SCOPED_TRACE(layout + ", " + way.name);
      // Claimed afresh in each round, as it is both what the bare chord pastes and what the last
      // check expects to find again.
      xclip_owns("ancien", "UTF8_STRING");
      TestWindow window(ORVANE_TEST_WINDOW, "text");
      ASSERT_TRUE(window.ready());
      auto f = facilities();
      const auto delivered = way.deliver(f);
      ASSERT_TRUE(delivered.ok()) << delivered.error().text;
      EXPECT_TRUE(window.shows("entry", way.expected)) << window.text("entry").value_or("<nothing>");
      // This must hold for the typed and chord ways too, which only use the keys: with nothing to
      // put back, the wait has to end in success.
      ASSERT_TRUE(f.clipboard->wait_restored(5s));
      EXPECT_EQ(clipboard_text(), "ancien");
    }
  }
}

// The push-to-talk keys still down when the text comes: X would add them to the chord
// (Ctrl+Alt+V pastes nothing). They are let go of after 500 ms and never pressed again.
TEST_F(DeliveryIt, HeldModifiersAreLetGoOfBeforeThePaste) {
  TestWindow window(ORVANE_TEST_WINDOW, "text");
  ASSERT_TRUE(window.ready());
  // The keys stay down after xdotool has ended, and no keyup follows in this test, so the release
  // seen at the end can only come from the delivery.
  ASSERT_EQ(run({"xdotool", "keydown", "Alt_L", "keydown", "Control_L"}), 0);
  auto f = facilities();
  // Checks the starting point: if the server did not report both keys as down, the test would pass
  // without any release taking place.
  ASSERT_EQ(f.keys->held_modifiers(), platform::kAlt | platform::kCtrl);
  const auto start = std::chrono::steady_clock::now();
  const auto injected = delivery::inject_text(f, "Bonjour");
  ASSERT_TRUE(injected.ok()) << injected.error().text;
  EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_TRUE(window.shows("entry", "Bonjour")) << window.text("entry").value_or("<nothing>");
  EXPECT_EQ(f.keys->held_modifiers(), platform::kNoModifier);
}

// Guards the restore of content that is not text: the image has to survive a paste that replaces
// it with a string for a while.
TEST_F(DeliveryIt, AnImageOnTheClipboardComesBackByteForByte) {
  const std::string png = test_png();
  xclip_owns(png, "image/png");
  TestWindow window(ORVANE_TEST_WINDOW, "text");
  ASSERT_TRUE(window.ready());
  auto f = facilities();
  ASSERT_TRUE(delivery::inject_text(f, "Bonjour").ok());
  EXPECT_TRUE(window.shows("entry", "Bonjour"));
  ASSERT_TRUE(f.clipboard->wait_restored(5s));
  // Asked for under its own type, so the restored clipboard must offer image/png again and not
  // merely hold some text.
  EXPECT_EQ(clipboard_text("image/png"), png);
}

TEST_F(DeliveryIt, AWindowWithoutFieldIsToldNothingWasPasted) {
  xclip_owns("ancien", "UTF8_STRING");
  TestWindow window(ORVANE_TEST_WINDOW, "none");
  ASSERT_TRUE(window.ready());
  auto f = facilities();
  // The clock starts before the delivery because the failure has to come in bounded time: nobody
  // will read the clipboard, and the wait for a reader must give up by itself.
  const auto start = std::chrono::steady_clock::now();
  const auto injected = delivery::inject_text(f, "Bonjour");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  ASSERT_FALSE(injected.ok());
  // Only the leading code is compared; the words after it may change without breaking this test.
  EXPECT_TRUE(injected.error().text.starts_with("CLIPBOARD_NOT_READ")) << injected.error().text;
  // A refused delivery has taken the clipboard as well, so the previous text has to come back
  // after an error just as after a success.
  ASSERT_TRUE(f.clipboard->wait_restored(5s));
  EXPECT_EQ(clipboard_text(), "ancien");
}

TEST_F(DeliveryIt, TheTerminalsProgramReadsTheTextWithoutAControlV) {
  // The shell opens this file for cat only after stty has finished, so once the file exists the
  // terminal is already in raw mode.
  const auto out = *home_ / "terminal-read";
  // Raw mode: every byte the terminal hands over, ^V (0x16) included, reaches the file as is.
  const std::string script = "stty raw -echo; cat > '" + out.string() + "'";
  Process terminal({"lxterminal", "--no-remote", "-e", "sh -c \"" + script + "\""}, false);
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(out); }, 20s)) << "lxterminal did not start";
  // The file proves that the shell is running, not that the window has the focus, and
  // focus_in_terminal is asked only once below, without a retry.
  std::this_thread::sleep_for(300ms);
  auto f = facilities();
  // A precondition of the test: the window must be recognised as a terminal, or the delivery would
  // choose the chord meant for ordinary fields.
  ASSERT_TRUE(delivery::focus_in_terminal(f));
  const auto injected = delivery::inject_text(f, "echo bonjour");
  ASSERT_TRUE(injected.ok()) << injected.error().text;
  // Opens the file anew at each call, since cat goes on appending to it while the test polls.
  auto read_back = [&] {
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_TRUE(eventually([&] { return read_back().find("echo bonjour") != std::string::npos; })) << read_back();
  EXPECT_EQ(read_back().find('\x16'), std::string::npos);
}

TEST_F(DeliveryIt, TheFocusedFieldItsRoleAndItsProcess) {
  auto f = facilities();
  EXPECT_TRUE(delivery::trusted(f));
  // Only the first element spells out std::pair: the type of the list is deduced from it, and the
  // second is converted to it.
  for (const auto& [fields, role] :
       {std::pair{"text", platform::Role::text}, {"password", platform::Role::password_text}}) {
    SCOPED_TRACE(fields);
    TestWindow window(ORVANE_TEST_WINDOW, fields);
    ASSERT_TRUE(window.ready());
    // Keeps the last element that was found, even one of another process. The poll ends only when
    // the pid is the window's, since the focus may still be elsewhere just after the start.
    std::optional<platform::FocusedElement> found;
    EXPECT_TRUE(eventually([&] {
      auto element = delivery::focused_element(f);
      if (element.ok()) found = element.value();
      return found && found->pid == window.pid();
    }));
    if (found) {
      EXPECT_EQ(found->role, role);
    }
  }
}

TEST_F(DeliveryIt, NoSessionBusMeansNoPermissionAndAnUntouchedClipboard) {
  xclip_owns("ancien", "UTF8_STRING");
  // Copied into a string because setenv may replace the storage that getenv points to. The
  // variable has to be set at this point.
  const std::string bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (*home_ / "no-such-bus").string()).c_str(), 1);
  // Made while the address leads to a socket that does not exist. The real address is back right
  // after, so the test relies on the address being taken while these objects are made.
  delivery::Facilities f{platform::system_clipboard(), platform::make_keys(), platform::make_accessibility(), {}};
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  EXPECT_FALSE(delivery::trusted(f));
  const auto injected = delivery::inject_text(f, "Bonjour");
  ASSERT_FALSE(injected.ok());
  EXPECT_EQ(injected.error().text, "ACCESSIBILITY_DENIED");
  EXPECT_EQ(clipboard_text(), "ancien");
}

// ---- Edits in another application's fields over AT-SPI ----

const std::string kMotif = "😀 Motif : toux depuis trois jours.";

// The edit commands' view of the desktop, as the application wires it.
struct EditDesktop {
  // Declared before the desktop, which is made from this member: members are initialised in the
  // order of their declaration.
  delivery::Facilities facilities;
  deep_text::Desktop desktop;
  explicit EditDesktop(delivery::Facilities f)
      : facilities(std::move(f)), desktop(vantrel_orvane_lib::edit_desktop(facilities)) {
    // Connected, so that the tracker hears the focus changes of windows started from now on.
    (void)facilities.accessibility->registry_answers();
  }
};

// Folds success and failure into one string, so that a failed check prints the whole report and a
// refusal can be compared as "error " and its code.
std::string report_json(const vantrel_orvane_lib::Result<deep_text::apply::ApplyEditsReport>& report) {
  return report.ok() ? vantrel_orvane_lib::Json(report.value()).dump() : "error " + report.error().text;
}

// Waits until the focus tracker knows the window's field, then returns the caret window.
std::optional<deep_text::CaretWindow> caret_window(EditDesktop& d, pid_t pid) {
  // Stays empty when the time runs out, so callers have to assert on it before they use it.
  std::optional<deep_text::CaretWindow> found;
  eventually([&] {
    auto element = d.desktop.focused_element();
    // Without the pid check the caret window could be read from a field of another application
    // that still has the focus.
    if (!element.ok() || element.value().pid != pid) return false;
    auto window = deep_text::read_caret_window(d.desktop, {}, {});
    if (window.ok()) found = window.value();
    return window.ok();
  });
  return found;
}

TEST_F(DeliveryIt, TheEntryIsReadAroundTheCaretAndEdited) {
  EditDesktop d(facilities());
  TestWindow window(ORVANE_TEST_WINDOW, "text");
  ASSERT_TRUE(window.ready());
  ASSERT_TRUE(delivery::inject_text(d.facilities, kMotif).ok());
  ASSERT_TRUE(window.shows("entry", kMotif));

  const auto caret = caret_window(d, window.pid());
  ASSERT_TRUE(caret);
  EXPECT_EQ(caret->window_text, kMotif);
  // Offsets count UTF-16 units: the emoji takes 2 and the 33 other characters 1 each, which makes
  // 35, where code points would give 34. The paste leaves the caret at the end, so offset and
  // length agree.
  EXPECT_EQ(caret->caret_offset, 35u);
  EXPECT_EQ(caret->field_len, 35u);
  EXPECT_EQ(caret->mode, "AXStringForRange");
  EXPECT_TRUE(caret->target.ends_with("(pid " + std::to_string(window.pid()) + ")")) << caret->target;

  const auto replaced = deep_text::apply::apply_text_edits(d.desktop, {{"Motif : ", "toux", "fièvre"}}, {});
  const std::string json = report_json(replaced);
  // Only the two ends of the report are fixed here; what stands between them is left open.
  EXPECT_TRUE(json.starts_with(R"({"applied":1,"total":1,"mode":"mac-ax-direct",)")) << json;
  EXPECT_TRUE(json.ends_with(R"("skipped":[],"error":null})")) << json;
  EXPECT_TRUE(window.shows("entry", "😀 Motif : fièvre depuis trois jours.")) << window.text("entry").value_or("");

  // An empty old text inserts right after the anchor. Both edits name the same anchor, and the
  // order of the list is kept: "toux, " first, then "céphalées, ", both before "fièvre".
  const auto inserted =
      deep_text::apply::apply_text_edits(d.desktop, {{"Motif : ", "", "toux, "}, {"Motif : ", "", "céphalées, "}}, {});
  EXPECT_EQ(inserted.ok() ? inserted.value().applied : 0u, 2u) << report_json(inserted);
  EXPECT_TRUE(window.shows("entry", "😀 Motif : toux, céphalées, fièvre depuis trois jours."))
      << window.text("entry").value_or("");
}

TEST_F(DeliveryIt, TheTextViewTakesAnEditAfterALineBreak) {
  EditDesktop d(facilities());
  TestWindow window(ORVANE_TEST_WINDOW, "text");
  ASSERT_TRUE(window.ready());
  // Tab moves the focus from the entry to the text view; the paste goes to whatever has the focus,
  // so the test waits for that event before it goes on.
  ASSERT_EQ(run({"xdotool", "key", "Tab"}), 0);
  ASSERT_TRUE(
      eventually([&] { return !window.events("focus").empty() && window.events("focus").back()["widget"] == "view"; }));
  // Emoji and line break both stand before the edit: "toux" begins at UTF-16 unit 17 (6 + 2 + 1 +
  // 8) but at code point 16, so a mix-up of the two would shift the edit by one.
  const std::string text = "Notes 😀\nMotif : toux depuis trois jours.";
  ASSERT_TRUE(delivery::inject_text(d.facilities, text).ok());
  ASSERT_TRUE(window.shows("view", text));
  ASSERT_TRUE(caret_window(d, window.pid()));
  const auto replaced = deep_text::apply::apply_text_edits(d.desktop, {{"Motif : ", "toux", "fièvre"}}, {});
  EXPECT_EQ(replaced.ok() ? replaced.value().applied : 0u, 1u) << report_json(replaced);
  EXPECT_TRUE(window.shows("view", "Notes 😀\nMotif : fièvre depuis trois jours.")) << window.text("view").value_or("");
}

TEST_F(DeliveryIt, APasswordFieldIsNeitherReadNorWritten) {
  EditDesktop d(facilities());
  TestWindow window(ORVANE_TEST_WINDOW, "password");
  ASSERT_TRUE(window.ready());
  // Pasting into a password field stays allowed; the refusals below concern reading it and editing
  // it.
  ASSERT_TRUE(delivery::inject_text(d.facilities, "secret").ok());
  ASSERT_TRUE(window.shows("password", "secret"));
  // caret_window cannot serve as the wait here, because it ends only on a successful read and this
  // field refuses one.
  ASSERT_TRUE(eventually([&] {
    auto element = d.desktop.focused_element();
    return element.ok() && element.value().pid == window.pid();
  }));
  const auto caret = deep_text::read_caret_window(d.desktop, {}, {});
  ASSERT_FALSE(caret.ok());
  EXPECT_EQ(caret.error().text, "AX_TEXT_UNAVAILABLE");
  // The old text really is in the field, so the refusal cannot be put down to a match that was not
  // found.
  const auto applied = deep_text::apply::apply_text_edits(d.desktop, {{"", "secret", "x"}}, {});
  EXPECT_EQ(report_json(applied), "error TRACKING_UNSUPPORTED");
  // That nothing changes cannot be polled for; the pause gives an unwanted edit the time to show.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(window.text("password"), "secret");
}

}  // namespace
