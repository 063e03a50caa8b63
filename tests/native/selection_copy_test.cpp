/*
 * Checks how the selected text of another application is read by way of the clipboard, first by
 * calling `read_selection_clipboard` on a desktop of fakes, then through the command that a page
 * calls. A read checks for trust, saves the clipboard, puts a probe text on it, sends the copy
 * chord, waits the settle time, and puts the saved content back. Most tests therefore check both
 * the answer and what the clipboard holds afterwards. Time passes only in the fakes: pauses are
 * handed to `FakeOtherApps`, which sets them against its copy latencies.
 */
#include <gtest/gtest.h>

#include <functional>

#include "deep_text/selection_copy.hpp"
#include "delivery/delivery.hpp"
#include "platform/fake/fake_accessibility.hpp"
#include "platform/fake/fake_app_handle.hpp"
#include "platform/fake/fake_other_apps.hpp"
#include "startup/lib.hpp"
#include "support/call.hpp"

namespace deep_text = vantrel_orvane_lib::deep_text;
namespace delivery = vantrel_orvane_lib::delivery;
namespace platform = vantrel_orvane_lib::platform;
using vantrel_orvane_lib::Json;
using vantrel_orvane_lib::fake::FakeAccessibility;
using vantrel_orvane_lib::fake::FakeAppHandle;
using vantrel_orvane_lib::fake::FakeClipboard;
using vantrel_orvane_lib::fake::FakeOtherApps;
using vantrel_orvane_lib::testing::call;
using namespace std::chrono_literals;

namespace {

// Compared byte for byte after the read, zero byte included, so a format handled as text on the
// way would show.
const FakeClipboard::Bytes kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0xFF};
constexpr platform::Modifiers kCopy = platform::kCtrl;
// In a terminal plain Ctrl+C interrupts the running program, so the copy chord there has Shift as
// well.
constexpr auto kTerminalCopy = static_cast<platform::Modifiers>(platform::kCtrl | platform::kShift);

// The practitioner's desktop: "ancien" and an image on the clipboard, "trois" selected in a
// text editor.
struct World {
  FakeOtherApps apps;
  bool trusted = true;
  // Sum of the pauses asked for, which lets a test check the settle time without waiting for it.
  std::chrono::milliseconds slept{0};
  int modifier_waits = 0;
  std::vector<platform::Modifiers> chords_after_modifier_wait;

  World() {
    apps.clipboard->set_foreign_owner({{"UTF8_STRING", FakeClipboard::bytes("ancien")}, {"image/png", kPng}});
    apps.focus({.selection = "trois"});
  }

  // The functions hold `this`, so the World must outlive the desktop and stay where it is. They
  // read its fields at each call, so a later change to `trusted` or `terminal` still counts.
  deep_text::Desktop desktop() {
    deep_text::Desktop d;
    d.clipboard = apps.clipboard;
    d.keys = apps.keys;
    d.trusted = [this] { return trusted; };
    d.focus_in_terminal = [this] { return terminal; };
    d.release_held_modifiers = [this] { ++modifier_waits; };
    d.sleep = [this](std::chrono::milliseconds pause) {
      slept += pause;
      // Without this the fake applications would never get to the end of a slow copy.
      apps.sleep(pause);
    };
    return d;
  }

  // Both formats must be back, the text and the image. The tests run from left to right, so the
  // image is only dereferenced once it has been found.
  bool previous_content_back() const {
    const auto content = apps.clipboard->content();
    return content && content->text() == "ancien" && content->find("image/png") &&
           content->find("image/png")->data == kPng;
  }

  // What the desktop reports about the focus. How the fake application reacts to keys is set apart
  // from it, by `.terminal` in `focus`, and a terminal case must set both.
  bool terminal = false;
};

// Turns success and failure alike into one text, so that a table needs a single column for the
// expected result.
std::string outcome(const vantrel_orvane_lib::Result<deep_text::SelectionCopy>& r) {
  return r.ok() ? vantrel_orvane_lib::to_json_text(Json(r.value())) : r.error().text;
}

// `text_json` is already JSON: pass the quotes with the text, or the bare word null. Only null
// means no selection; an empty text still gives "hasSelection" true. The result is compared as
// text, so the order of the keys matters.
std::string copied(const std::string& text_json, bool restored = true) {
  const bool has = text_json != "null";
  return R"({"selectionText":)" + text_json + R"(,"hasSelection":)" + (has ? "true" : "false") +
         R"(,"clipboardRestored":)" + (restored ? "true" : "false") + R"(,"mode":"clipboard-copy"})";
}

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// One row of the table below: `arrange` changes the default World before the read, and an empty
// limit stands for an argument the caller left out.
struct Case {
  const char* name;
  std::function<void(World&)> arrange;
  std::optional<std::uint64_t> settle_ms;
  std::optional<std::uint64_t> max_units;
  std::string result;
  // True asks for "ancien" and the image afterwards. False is for rows that began with another
  // clipboard or could not get it back.
  bool previous_back = true;
  // The chords that must have gone out, in order; empty where the read fails before one is sent.
  std::vector<platform::Modifiers> chords = {kCopy};
};

}  // namespace

// Two rows rest on numbers. A copy that takes 200 ms is missed by the default settle time of 120
// ms and found with 300. Each emoji takes two UTF-16 units, so five units hold two of them, and
// the unit left over is not filled with half a character.
TEST(ReadSelectionClipboard, CopiesTheSelectionAndPutsEveryFormatBack) {
  const std::vector<Case> cases = {
      {"a selection", [](World&) {}, {}, {}, copied(R"("trois")")},
      {"nothing selected", [](World& w) { w.apps.focus({}); }, {}, {}, copied("null")},
      {"an application that ignores the chord",
       [](World& w) { w.apps.focus({.selection = "x", .ignores_copy = true}); },
       {},
       {},
       copied("null")},
      {"an empty selection", [](World& w) { w.apps.focus({.selection = ""}); }, {}, {}, copied(R"("")")},
      {"a copy slower than the settle time",
       [](World& w) { w.apps.focus({.selection = "trois", .copy_latency = 200ms}); },
       {},
       {},
       copied("null")},
      {"a copy within a longer settle time",
       [](World& w) { w.apps.focus({.selection = "trois", .copy_latency = 200ms}); },
       300,
       {},
       copied(R"("trois")")},
      {"a terminal gets Ctrl+Shift+C",
       [](World& w) {
         // Both are needed: the first makes the read choose the terminal's chord, the second makes
         // the fake react as a terminal would.
         w.terminal = true;
         w.apps.focus({.name = "lxterminal", .selection = "ls -l", .terminal = true});
       },
       {},
       {},
       copied(R"("ls -l")"),
       true,
       {kTerminalCopy}},
      {"10 emoji within 5 units keep 2",
       [](World& w) { w.apps.focus({.selection = repeat("😀", 10)}); },
       {},
       5,
       copied(R"("😀😀")")},
      {"broken bytes read as U+FFFD",
       [](World& w) {
         // The literal is split because a hex escape takes every hex digit that follows: in one
         // piece, "\xFFb" would be a single escape.
         w.apps.focus({.selection = "a\xFF"
                                    "b"});
       },
       {},
       {},
       copied("\"a\uFFFDb\"")},
      {"a clipboard of one image comes back as the image",
       [](World& w) {
         // There is no "ancien" here to look for, so the row asks for a comparison with the
         // clipboard as it was before the read.
         w.apps.clipboard->set_foreign_owner({{"image/png", kPng}});
       },
       {},
       {},
       copied(R"("trois")"),
       false},
      {"an empty clipboard is left empty",
       [](World& w) { w.apps.clipboard->clear_owner(); },
       {},
       {},
       copied(R"("trois")"),
       false},
      {"a format the owner does not give in time is lost",
       [](World& w) {
         // The HTML comes after 400 ms, too late to be saved. The two other formats still come
         // back, so `previous_back` stays true while the answer honestly says the clipboard was
         // not fully restored.
         w.apps.clipboard->set_foreign_owner({{"UTF8_STRING", FakeClipboard::bytes("ancien")},
                                              {"image/png", kPng},
                                              {"text/html", FakeClipboard::bytes("<b>ancien</b>"), 400ms}});
       },
       {},
       {},
       copied(R"("trois")", false)},
      {"the clipboard cannot take the saved content back",
       [](World& w) { w.apps.clipboard->fail(FakeClipboard::Op::PutBack, "refusé"); },
       {},
       {},
       copied(R"("trois")", false),
       false},
      {"not trusted", [](World& w) { w.trusted = false; }, {}, {}, "ACCESSIBILITY_DENIED", true, {}},
      {"no display",
       [](World& w) { w.apps.clipboard->fail(FakeClipboard::Op::Save, "pas d’affichage"); },
       {},
       {},
       "CLIPBOARD_OPEN_FAILED: pas d’affichage",
       true,
       {}},
      {"the probe cannot be owned",
       [](World& w) { w.apps.clipboard->fail(FakeClipboard::Op::SetText, "refusé"); },
       {},
       {},
       "CLIPBOARD_SET_FAILED: refusé",
       true,
       {}},
      {"no synthetic input",
       [](World& w) { w.apps.keys->usable = false; },
       {},
       {},
       "INPUT_INIT_FAILED: aucune saisie synthétique possible",
       true,
       {}},
      {"no keycode for C",
       [](World& w) {
         // The failure comes when the clipboard already holds the probe, so the saved content has
         // to be put back on this path too.
         w.apps.keys->fail_chord(1, {platform::ChordFailure::no_keycode, "pas de touche C"});
       },
       {},
       {},
       "COPY_KEY_FAILED: pas de touche C",
       true,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    c.arrange(world);
    // Taken after `arrange`, which may have replaced the clipboard's content.
    const auto before = world.apps.clipboard->content();
    auto desktop = world.desktop();
    EXPECT_EQ(outcome(deep_text::read_selection_clipboard(desktop, c.settle_ms, c.max_units)), c.result);
    if (c.previous_back) {
      EXPECT_TRUE(world.previous_content_back());
    } else if (!c.result.ends_with(R"("clipboardRestored":false,"mode":"clipboard-copy"})")) {
      // Reached by rows that start from another clipboard. The row whose put-back fails is left
      // out by the condition above, as its content cannot be the same.
      EXPECT_EQ(world.apps.clipboard->content(), before);
    }
    std::vector<platform::Modifiers> sent;
    for (const auto& chord : world.apps.keys->chords()) {
      EXPECT_EQ(chord.key, U'c');
      sent.push_back(chord.modifiers);
    }
    EXPECT_EQ(sent, c.chords);
    // Shows that no chord hit a terminal as Ctrl+C.
    for (const auto& event : world.apps.key_log()) EXPECT_NE(event.outcome, FakeOtherApps::Outcome::interrupted);
  }
}

// Trust comes first: without it the read must not touch the clipboard, nor wait for the user's
// keys to come up.
TEST(ReadSelectionClipboard, ClipboardUntouchedWithoutTrust) {
  World world;
  world.trusted = false;
  auto desktop = world.desktop();
  EXPECT_FALSE(deep_text::read_selection_clipboard(desktop, {}, {}).ok());
  EXPECT_TRUE(world.apps.clipboard->events().empty());
  EXPECT_EQ(world.modifier_waits, 0);
}

TEST(ReadSelectionClipboard, SettleTimeAndUnitLimitFromTheArguments) {
  struct Limits {
    std::optional<std::uint64_t> settle_ms, max_units;
    std::chrono::milliseconds slept;
    std::size_t units;
  };
  // Left out, the limits are 120 ms and 3000 units. Larger values are cut to 500 ms and 20000, up
  // to the largest 64-bit number, and 0 is kept as 0 rather than read as the default.
  const std::vector<Limits> cases = {
      {{}, {}, 120ms, 3000},
      {2000, 50000, 500ms, 20000},
      {0, 0, 0ms, 0},
      {UINT64_MAX, UINT64_MAX, 500ms, 20000},
  };
  for (const auto& c : cases) {
    World world;
    // Longer than the highest limit, so the limit decides in each row. The letters are ASCII, so
    // the size in bytes equals the number of units.
    world.apps.focus({.selection = std::string(25000, 'a')});
    auto desktop = world.desktop();
    const auto copy = deep_text::read_selection_clipboard(desktop, c.settle_ms, c.max_units);
    ASSERT_TRUE(copy.ok());
    EXPECT_EQ(world.slept, c.slept);
    EXPECT_EQ(copy.value().selection_text->size(), c.units);
    EXPECT_EQ(world.modifier_waits, 1);
  }
}

// If the read saved the clipboard at once, it would take "texte collé" for the user's content and
// put that back, and "ancien" would be lost.
TEST(ReadSelectionClipboard, AnEarlierPastesRestoreIsAwaitedFirst) {
  World world;
  auto& clipboard = *world.apps.clipboard;
  clipboard.set_restores_deferred(true);
  // A paste that has not given the clipboard back yet.
  auto saved = clipboard.save();
  ASSERT_TRUE(saved.ok());
  ASSERT_TRUE(clipboard.set_text("texte collé").ok());
  clipboard.restore_when_quiet(std::move(saved).value(), 80ms);
  // Makes sure that the restore is really still open, since the test would prove nothing
  // otherwise.
  ASSERT_TRUE(clipboard.restore_pending());

  auto desktop = world.desktop();
  EXPECT_EQ(outcome(deep_text::read_selection_clipboard(desktop, {}, {})), copied(R"("trois")"));
  EXPECT_TRUE(world.previous_content_back());
}

// The limit counts UTF-16 units, not bytes or characters: "é" is one unit and "😀" two, so "é😀" cut
// at 2 keeps only "é". A cut-off byte sequence at the end becomes U+FFFD.
TEST(ReadSelectionClipboard, CutsAtWholeCharacters) {
  const std::vector<std::tuple<std::string, std::size_t, std::string>> cases = {
      {"trois", 3, "tro"}, {"😀a", 1, ""}, {"😀a", 2, "😀"}, {"é😀", 2, "é"}, {"", 5, ""}, {"a\xC3", 5, "a\uFFFD"},
  };
  for (const auto& [text, units, expected] : cases) EXPECT_EQ(deep_text::cut_to_utf16_units(text, units), expected);
}

// Runs the command as the application wires it, so that argument checks, the choice of chord and
// the error codes are tested together.
TEST(ReadSelectionClipboardCommand, AnswersFromTheDeliveryWorkerWithTheCodes) {
  FakeAppHandle app;
  FakeOtherApps apps;
  apps.clipboard->set_foreign_owner({{"UTF8_STRING", FakeClipboard::bytes("ancien")}});
  apps.focus({.selection = "trois"});
  auto accessibility = std::make_shared<FakeAccessibility>();
  delivery::Timing timing;
  timing.sleep = [&apps](std::chrono::milliseconds d) { apps.sleep(d); };
  // The delivery state has to be there before `manage_deep_text`, which builds its desktop on
  // delivery's clipboard, keys and accessibility.
  ASSERT_TRUE(app.states().manage<delivery::DeliveryState>(
      delivery::Facilities{apps.clipboard, apps.keys, accessibility, timing}));
  ASSERT_TRUE(vantrel_orvane_lib::manage_deep_text(app.states()));

  const std::string trois = "resolve " + copied(R"("trois")");
  // A rejection is a JSON string, hence the escaped quotes around the message.
  const auto invalid = [](std::string_view key, std::string_view detail) {
    return "reject \"invalid args `" + std::string(key) +
           "` for command `read_selection_clipboard`: " + std::string(detail) + "\"";
  };
  // Null counts as left out, and the largest number is cut down rather than refused. A negative
  // number is an invalid value, while a fraction or a text is an invalid type.
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"{}", trois},
      {R"({"settleMs":null,"maxUnits":null})", trois},
      {R"({"settleMs":0,"maxUnits":3})", "resolve " + copied(R"("tro")")},
      {R"({"settleMs":18446744073709551615,"maxUnits":18446744073709551615})", trois},
      {R"({"settleMs":-1})", invalid("settleMs", "invalid value: integer `-1`, expected a non-negative integer")},
      {R"({"maxUnits":1.5})",
       invalid("maxUnits", "invalid type: floating point `1.5`, expected a non-negative integer")},
      {R"({"settleMs":"120"})", invalid("settleMs", "invalid type: string, expected a non-negative integer")},
  };
  for (const auto& [body, expected] : calls) {
    SCOPED_TRACE(body);
    EXPECT_EQ(call(app, "read_selection_clipboard", body), expected);
    // Holds for rejected calls as well: bad arguments leave the clipboard alone.
    EXPECT_EQ(apps.clipboard->text(), "ancien");
  }

  // The terminal test is delivery's: its role, or the window class of terminals without one.
  accessibility->set_focus(platform::FocusedElement{platform::Role::terminal, 4242, "terminal"});
  apps.focus({.name = "lxterminal", .selection = "ls", .terminal = true});
  EXPECT_EQ(call(app, "read_selection_clipboard", "{}"), "resolve " + copied(R"("ls")"));
  accessibility->set_focus(std::nullopt);
  // With no focused element to give a role, the class of the active window has to tell that this
  // is a terminal.
  accessibility->set_active_window(platform::ActiveWindow{4343, "Lxterminal"});
  EXPECT_EQ(call(app, "read_selection_clipboard", "{}"), "resolve " + copied(R"("ls")"));
  for (const auto& event : apps.key_log()) EXPECT_NE(event.outcome, FakeOtherApps::Outcome::interrupted);
  EXPECT_EQ(apps.key_log().back().modifiers, kTerminalCopy);

  // The user's push-to-talk keys come up before the chord.
  apps.keys->hold(static_cast<platform::Modifiers>(platform::kCtrl | platform::kAlt), 3);
  EXPECT_EQ(call(app, "read_selection_clipboard", "{}"), "resolve " + copied(R"("ls")"));
  // Ctrl and Alt were held down when the command came. Had they still been down, the application
  // would have received another combination than the copy chord.
  EXPECT_EQ(apps.key_log().back().held, platform::kNoModifier);

  accessibility->set_registry(false);
  // Without the accessibility registry the command is refused with the same code as a read without
  // trust.
  EXPECT_EQ(call(app, "read_selection_clipboard", "{}"), R"(reject "ACCESSIBILITY_DENIED")");
}
