/*
 * Runs the delivery of text against fakes of the clipboard, the keys and the accessibility layer,
 * so that rare failures and delays can be arranged without a display. A test arranges a Desktop,
 * hands its facilities to the delivery functions, then inspects what the fakes recorded. A sent
 * chord notifies the fake clipboard, whose registered readers then decide whether the paste counts
 * as received. Sleeps are added up instead of waited for. The last test goes through the command
 * layer, where the same outcomes appear as resolved or rejected calls.
 */
#include <gtest/gtest.h>

#include <functional>

#include "delivery/delivery.hpp"
#include "delivery/texts.hpp"
#include "platform/fake/fake_accessibility.hpp"
#include "platform/fake/fake_app_handle.hpp"
#include "platform/fake/fake_clipboard.hpp"
#include "platform/fake/fake_keys.hpp"
#include "support/call.hpp"

namespace delivery = vantrel_orvane_lib::delivery;
namespace platform = vantrel_orvane_lib::platform;
using vantrel_orvane_lib::fake::FakeAccessibility;
using vantrel_orvane_lib::fake::FakeAppHandle;
using vantrel_orvane_lib::fake::FakeClipboard;
using vantrel_orvane_lib::fake::FakeKeys;
using vantrel_orvane_lib::testing::call;
using namespace std::chrono_literals;

namespace {

// Holds a zero byte and 0xFF, so an image cut at a terminator or passed through UTF-8 text would
// no longer compare equal.
const FakeClipboard::Bytes kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0xFF};
constexpr platform::Modifiers kPaste = platform::kCtrl;
// In a terminal a plain Ctrl+V reaches the running program as a control character, so the paste
// needs Shift as well.
constexpr platform::Modifiers kTerminalPaste = platform::kCtrl | platform::kShift;

// The other applications of one test: a previous clipboard owner holding "ancien" and an
// image, a focused text field, and a target that reads the clipboard when told to.
struct Desktop {
  // Shared with the facilities handed out below, so a test can still change and inspect a fake
  // after the delivery code has received it.
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  std::shared_ptr<FakeKeys> keys = std::make_shared<FakeKeys>();
  std::shared_ptr<FakeAccessibility> accessibility = std::make_shared<FakeAccessibility>();
  // The sum of the sleeps the delivery asked for; no real time passes for them.
  std::chrono::milliseconds slept{0};

  Desktop() {
    // Two formats at once, so that a restore which brings back only the text is noticed.
    clipboard->set_foreign_owner({{"UTF8_STRING", FakeClipboard::bytes("ancien")}, {"image/png", kPng}});
    // Readers act only when a chord is sent, as a real target reads the clipboard only on a paste.
    // The callback holds the clipboard itself and not this Desktop.
    keys->on_chord = [clipboard = clipboard](const FakeKeys::Sent&) { clipboard->notify_paste(); };
  }

  // The sleep hook points back to this object, so the Desktop has to outlive the facilities it
  // returns.
  delivery::Facilities facilities() {
    delivery::Timing timing;
    timing.sleep = [this](std::chrono::milliseconds d) { slept += d; };
    return {clipboard, keys, accessibility, timing};
  }

  // False as well when the clipboard has no content at all or when one of the two formats is
  // missing.
  bool previous_content_back() const {
    const auto content = clipboard->content();
    return content && content->text() == "ancien" && content->find("image/png") &&
           content->find("image/png")->data == kPng;
  }
};

// The defaults describe the ordinary success: "Bonjour" pasted with one Ctrl+V and nothing typed.
// Arguments go by position, so a row that expects other chords has to spell out everything before
// them.
struct Case {
  Case(const char* n, std::function<void(Desktop&)> a, std::string t = "Bonjour", std::string r = "ok",
       std::string ty = "", std::vector<platform::Modifiers> c = {kPaste})
      : name(n),
        arrange(std::move(a)),
        text(std::move(t)),
        result(std::move(r)),
        typed(std::move(ty)),
        chords(std::move(c)) {}
  const char* name;
  std::function<void(Desktop&)> arrange;
  std::string text;
  std::string result;  // "ok" or the error text
  // Stays empty when the text went through the clipboard or the delivery failed, so a text both
  // pasted and typed is caught.
  std::string typed;
  // The modifiers of the chords that went out, in order; empty where the delivery typed or refused
  // before any chord was sent.
  std::vector<platform::Modifiers> chords;
};

std::string outcome(const vantrel_orvane_lib::Result<void>& r) { return r.ok() ? "ok" : r.error().text; }

const std::string kNotRead(delivery::texts::kClipboardNotRead);

}  // namespace

TEST(InjectText, PastesTypesOrRefusesAndPutsTheClipboardBackOnEveryPath) {
  // The two delayed readers bracket the waiting time: a read after 1.5 s counts, one after 2.1 s
  // does not. Typing replaces the paste only where no chord went out. Once a chord was sent and
  // nobody read, the result is the error, with nothing typed.
  const std::vector<Case> cases = {
      {"the target reads the text at once", [](Desktop& d) { d.clipboard->add_reader({}); }},
      {"the target reads it 1.5 s later", [](Desktop& d) { d.clipboard->add_reader({.after = 1500ms}); }},
      {"nobody reads it: nothing typed either", [](Desktop&) {}, "Bonjour", kNotRead},
      {"a reader after 2 s comes too late", [](Desktop& d) { d.clipboard->add_reader({.after = 2100ms}); }, "Bonjour",
       kNotRead},
      {"only the clipboard manager reads it", [](Desktop& d) { d.clipboard->add_reader({.from_manager = true}); },
       "Bonjour", kNotRead},
      {"no key for V: typed instead",
       [](Desktop& d) {
         // The failure belongs to the keys alone: the clipboard works, and the previous owner's
         // content still has to be there at the end.
         d.keys->chord_fails = platform::ChordError{platform::ChordFailure::no_keycode, "x"};
       },
       "Bonjour",
       "ok",
       "Bonjour",
       {}},
      {"the clipboard cannot be written: typed",
       [](Desktop& d) { d.clipboard->fail(FakeClipboard::Op::SetText, "refus"); },
       "Bonjour",
       "ok",
       "Bonjour",
       {}},
      {"the clipboard cannot be read: typed",
       [](Desktop& d) { d.clipboard->fail(FakeClipboard::Op::Save, "pas d’affichage"); },
       "Bonjour",
       "ok",
       "Bonjour",
       {}},
      {"typing fails too: its own text",
       [](Desktop& d) {
         // Both ways fail here, and the error handed on is the one from typing, not the
         // clipboard's "refus".
         d.clipboard->fail(FakeClipboard::Op::SetText, "refus");
         d.keys->typing_fails = "saisie impossible : aucun affichage X";
       },
       "Bonjour",
       "saisie impossible : aucun affichage X",
       "",
       {}},
      {"a terminal by its role gets Ctrl+Shift+V",
       [](Desktop& d) {
         d.accessibility->set_focus(platform::FocusedElement{platform::Role::terminal, 4242, "field"});
         d.clipboard->add_reader({});
       },
       "ls -l",
       "ok",
       "",
       {kTerminalPaste}},
      {"a terminal by its window class gets Ctrl+Shift+V",
       [](Desktop& d) {
         // With no focused element to give a role, the class of the active window is what marks
         // the terminal.
         d.accessibility->set_focus(std::nullopt);
         d.accessibility->set_active_window(platform::ActiveWindow{77, "XTerm"});
         d.clipboard->add_reader({});
       },
       "ls -l",
       "ok",
       "",
       {kTerminalPaste}},
      {"a password field is pasted like any field",
       [](Desktop& d) {
         d.accessibility->set_focus(platform::FocusedElement{platform::Role::password_text, 4242, "field"});
         d.clipboard->add_reader({});
       }},
      {"lines are never typed into a terminal",
       [](Desktop& d) {
         // A typed line break acts as Enter, so the shell would run the first line at once. With
         // the chord unusable, the text is refused instead.
         d.accessibility->set_focus(platform::FocusedElement{platform::Role::terminal, 4242, "field"});
         d.keys->chord_fails = platform::ChordError{platform::ChordFailure::unusable, "x"};
       },
       "rm -rf tmp\nexit",
       std::string(delivery::texts::kTerminalMultiline),
       "",
       {}},
      {"one line is typed into a terminal",
       [](Desktop& d) {
         // The same failure as in the case above with a text of one line, so the line break alone
         // makes the difference between refusing and typing.
         d.accessibility->set_focus(platform::FocusedElement{platform::Role::terminal, 4242, "field"});
         d.keys->chord_fails = platform::ChordError{platform::ChordFailure::unusable, "x"};
       },
       "ls -l",
       "ok",
       "ls -l",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New for each case, since readers, failures and sent keys stay in the fakes.
    Desktop desktop;
    c.arrange(desktop);
    auto facilities = desktop.facilities();
    EXPECT_EQ(outcome(delivery::inject_text(facilities, c.text)), c.result);
    EXPECT_EQ(desktop.keys->typed(), c.typed);
    std::vector<platform::Modifiers> chords;
    for (const auto& sent : desktop.keys->chords()) {
      // Both kinds of paste use the same key; only the modifiers tell a terminal from another
      // field.
      EXPECT_EQ(sent.key, U'v');
      chords.push_back(sent.modifiers);
    }
    EXPECT_EQ(chords, c.chords);
    // Checked for the failing cases too: an error gives no leave to keep the user's clipboard.
    EXPECT_TRUE(desktop.previous_content_back()) << "text and image of the previous owner";
  }
}

TEST(InjectText, ThePreviousContentComesBackOnlyWhenTheTargetHasBeenQuiet) {
  Desktop desktop;
  // One paste is read twice, at 30 ms and at 40 ms in another format. A restore straight after the
  // first read would give the second one the old content.
  desktop.clipboard->add_reader({.after = 30ms});
  desktop.clipboard->add_reader({.after = 40ms, .target = "text/plain;charset=utf-8"});
  auto facilities = desktop.facilities();
  ASSERT_EQ(outcome(delivery::inject_text(facilities, "Élève à 37,5 °C")), "ok");
  const auto events = desktop.clipboard->events();
  ASSERT_FALSE(events.empty());
  // The restore has to be the last event of all, so neither read may come after it.
  EXPECT_EQ(events.back().op, FakeClipboard::Op::Restore);
  EXPECT_EQ(events.back().text, "restored");
  EXPECT_GE(events.back().at, 30ms + delivery::kInjectSettle) << "not before the settle time after the receipt";
}

TEST(InjectText, WithoutPermissionNothingIsTouched) {
  struct Untrusted {
    const char* name;
    std::function<void(Desktop&)> arrange;
  };
  for (const auto& c : std::vector<Untrusted>{
           {"the registry does not answer", [](Desktop& d) { d.accessibility->set_registry(false); }},
           {"no synthetic keys", [](Desktop& d) { d.keys->usable = false; }},
       }) {
    SCOPED_TRACE(c.name);
    Desktop desktop;
    c.arrange(desktop);
    auto facilities = desktop.facilities();
    EXPECT_EQ(outcome(delivery::inject_text(facilities, "Bonjour")), "ACCESSIBILITY_DENIED");
    // An empty text succeeds even here, so it has to be dealt with before the permission is
    // checked.
    EXPECT_EQ(outcome(delivery::inject_text(facilities, "")), "ok") << "an empty text asks nothing";
    // No event at all, not even a save: the refusal comes before the clipboard is read.
    EXPECT_TRUE(desktop.clipboard->events().empty());
    EXPECT_TRUE(desktop.keys->chords().empty());
    EXPECT_EQ(desktop.keys->typed(), "");
    EXPECT_FALSE(delivery::trusted(facilities));
    const auto focused = delivery::focused_element(facilities);
    ASSERT_FALSE(focused.ok());
    EXPECT_EQ(focused.error().text, "ACCESSIBILITY_DENIED");
  }
}

TEST(InjectText, AnEmptyClipboardKeepsThePastedText) {
  Desktop desktop;
  // Without a previous owner there is nothing to put back, so the pasted text stays instead of
  // giving way to an empty clipboard.
  desktop.clipboard->clear_owner();
  desktop.clipboard->add_reader({});
  auto facilities = desktop.facilities();
  ASSERT_EQ(outcome(delivery::inject_text(facilities, "Bonjour")), "ok");
  EXPECT_EQ(desktop.clipboard->text(), "Bonjour");
}

TEST(InjectText, HeldModifiersAreAwaitedThenReleasedNeverPressedAgain) {
  struct Held {
    const char* name;
    std::optional<int> polls;  // until the user lets go; never when absent
    std::vector<platform::Modifiers> released;
    // Compared exactly with the sleeps added up: 3 polls make 30 ms, so one step is 10 ms, and
    // keys never let go of reach the limit of 500 ms. Any other sleep through the same hook would
    // break the equality.
    std::chrono::milliseconds waited;
  };
  const platform::Modifiers push_to_talk = platform::kCtrl | platform::kAlt;
  for (const auto& c : std::vector<Held>{
           {"let go after 30 ms", 3, {}, 30ms},
           {"still held after 500 ms", std::nullopt, {push_to_talk}, 500ms},
       }) {
    SCOPED_TRACE(c.name);
    Desktop desktop;
    desktop.keys->hold(push_to_talk, c.polls);
    desktop.clipboard->add_reader({});
    auto facilities = desktop.facilities();
    ASSERT_EQ(outcome(delivery::inject_text(facilities, "Bonjour")), "ok");
    // One chord in all, sent with no modifier down, whether the user let go or the delivery
    // released the keys.
    EXPECT_EQ(desktop.keys->held_at_chords(), std::vector<platform::Modifiers>{platform::kNoModifier})
        << "X would have added them to the chord";
    // Both modifiers are released in a single call, and only at the limit; keys the user lets go
    // of in time are left alone.
    EXPECT_EQ(desktop.keys->released(), c.released);
    EXPECT_EQ(desktop.slept, c.waited);
  }
}

TEST(FocusedElement, TheActiveWindowsFocusedFieldOrNone) {
  Desktop desktop;
  auto facilities = desktop.facilities();
  desktop.accessibility->set_focus(platform::FocusedElement{platform::Role::password_text, 4242, "field"});
  const auto found = delivery::focused_element(facilities);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found.value().role, platform::Role::password_text);
  // With permission but no field the error has its own code, distinct from the one for a missing
  // permission.
  desktop.accessibility->set_focus(std::nullopt);
  EXPECT_EQ(delivery::focused_element(facilities).error().text, "NO_FOCUSED_ELEMENT");
}

TEST(DeliveryCommands, AnswerFromTheWorkerWithTheCodes) {
  FakeAppHandle app;
  Desktop desktop;
  // One reader serves one paste: the first call uses it up, which is why a later call with a text
  // finds nobody reading.
  desktop.clipboard->add_reader({});
  // The managed state keeps the sleep hook that points to the desktop, so calls have to be made
  // while the desktop exists.
  ASSERT_TRUE(app.states().manage<delivery::DeliveryState>(desktop.facilities()));

  const std::vector<std::pair<std::string, std::string>> calls = {
      {R"({"text":"Bonjour"})", "resolve null"},
      {R"({"text":""})", "resolve null"},
      {"{}",
       R"(reject "invalid args `text` for command `inject_text`: command inject_text missing required key text")"},
      {R"({"text":12})",
       R"(reject "invalid args `text` for command `inject_text`: invalid type: integer `12`, expected a string")"},
      {R"({"text":"\ud800 seul"})",
       R"(reject "invalid args `text` for command `inject_text`: the IPC call's body is not valid JSON")"},
  };
  for (const auto& [body, expected] : calls) {
    SCOPED_TRACE(body);
    EXPECT_EQ(call(app, "inject_text", body), expected);
  }
  EXPECT_EQ(call(app, "inject_text", R"({"text":"personne ne lit"})"), "reject \"" + kNotRead + "\"");
  EXPECT_EQ(call(app, "accessibility_permission_granted", "{}"), "resolve true");
  // Changed after the state was handed over: the permission is asked again at each call, so the
  // earlier "true" must not be remembered.
  desktop.accessibility->set_registry(false);
  EXPECT_EQ(call(app, "accessibility_permission_granted", "{}"), "resolve false");
  EXPECT_EQ(call(app, "inject_text", R"({"text":"Bonjour"})"), R"(reject "ACCESSIBILITY_DENIED")");
}
