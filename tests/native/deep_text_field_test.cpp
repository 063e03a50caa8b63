/*
 * Drives the caret-window read and the edit run against fake accessibility fields. A World wires
 * up a Desktop whose focus lookup and paste act on one shared set of fakes and whose pauses are
 * only recorded. A test adds a field, schedules failures or focus changes, runs a command, then
 * reads the field's text back. Scheduled failures and hooks count calls made on the fake, so the
 * tests depend on the order in which a run makes them. The last test takes the same route through
 * the command table, with JSON in and out.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/utf8.hpp"
#include "deep_text/deep_text.hpp"
#include "platform/fake/fake_app_handle.hpp"
#include "platform/fake/fake_fields.hpp"
#include "support/call.hpp"

namespace vantrel_orvane_lib::deep_text {
namespace {

using fake::FakeAppHandle;
using fake::FakeFields;
using fuzzy::EditInput;
using platform::TextRange;
using testing::call;

constexpr const char* kMotif = "😀 Motif : toux depuis trois jours.";

// Other applications' fields behind the edit commands. The paste lands in whatever field has
// the focus, as a real one does.
struct World {
  // Shared with desktop.accessibility, so a change a test makes here is what the command meets on
  // its next call.
  std::shared_ptr<FakeFields> fields = std::make_shared<FakeFields>();
  std::vector<std::string> pasted;
  // One entry per paste, in step with pasted.
  std::vector<bool> pasted_in_terminal;
  std::vector<std::chrono::milliseconds> pauses;
  // When set, the focus lookup fails with this text before the fake is asked, which is how a test
  // plays a refused permission.
  std::optional<std::string> denied;
  Desktop desktop;

  // The callbacks capture this, so a World has to stay where it was built: the desktop of a copy
  // would still act on the first one.
  World() {
    desktop.accessibility = fields;
    desktop.focused_element = [this]() -> Result<platform::FocusedElement> {
      if (denied) return Error{*denied};
      auto element = fields->focused_element();
      // Whatever error the fake gives is replaced by one fixed text, the one the caret test
      // expects when nothing is focused.
      if (!element.ok()) return Error{"NO_FOCUSED_ELEMENT"};
      return element;
    };
    desktop.paste = [this](std::string_view text, bool terminal) -> Result<void> {
      pasted.emplace_back(text);
      pasted_in_terminal.push_back(terminal);
      // The focus is looked up at paste time and not taken from the caller, so the text goes to
      // another field if the focus has moved since the edit was located.
      auto element = fields->focused_element();
      if (!element.ok()) return Error{"CLIPBOARD_NOT_READ: rien n’a été collé"};
      FakeFields::Field& target = fields->field(element.value().id);
      const bool settable = target.text_settable;
      // The field may be marked as refusing direct writes, yet a paste must still replace its
      // selection, so the mark is lifted for this one write. The old value is put back so that
      // later settable checks answer as before.
      target.text_settable = true;
      (void)fields->set_selected_text(element.value(), text);
      target.text_settable = settable;
      return {};
    };
    desktop.sleep = [this](std::chrono::milliseconds pause) { pauses.push_back(pause); };
  }

  // The caret is an empty selection counted in UTF-16 units. The stored field is returned by
  // reference, so a test can still change its role or flags after the call. The default title and
  // pid give the target "Mail (pid 431)".
  FakeFields::Field& add(const std::string& id, std::string text, std::uint64_t caret, std::string title = "Mail",
                         std::int64_t pid = 431) {
    FakeFields::Field field;
    field.app_title = std::move(title);
    field.pid = pid;
    field.text = std::move(text);
    field.selection = {caret, 0};
    fields->add_field(id, field);
    return fields->field(id);
  }
};

std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

// ---- The field routines ----

TEST(DeepTextField, TextValueFallsBackFromValueToRangeToEmpty) {
  World w;
  auto& f = w.add("f", "", 0);
  const platform::FocusedElement element{platform::Role::text, 431, "f"};
  EXPECT_EQ(ax_text_value(*w.fields, element).value(), "");  // empty value, count 0

  f.text = "texte";
  w.fields->fail(FakeFields::Op::text, platform::kAxFailure, 1);  // value not a string: the range answers
  EXPECT_EQ(ax_text_value(*w.fields, element).value(), "texte");

  // With neither a value nor a count there is nothing to build a range from, so this is an error
  // and not an empty string.
  f.has_text = false;
  f.has_count = false;
  EXPECT_EQ(ax_text_value(*w.fields, element).error().text, "AX_TEXT_UNAVAILABLE");
}

// The text is four units long: a at 0, the emoji at 1 and 2, b at 3. A cut at 2 splits the pair
// and leaves U+FFFD for the half that is kept. Location plus length must not wrap: 0 with the
// largest length gives the whole text, and the largest location gives nothing.
TEST(DeepTextField, Utf16SliceGivesReplacementHalvesAtCutBounds) {
  const utf8::Chars text = utf8::decode("a😀b");
  struct Case {
    std::uint64_t location, length;
    std::string expected;
  } cases[] = {
      {0, 4, "a😀b"},    {0, 2, "a\uFFFD"}, {2, 2, "\uFFFDb"},      {1, 2, "😀"},         {2, 0, ""},
      {2, 1, "\uFFFD"}, {4, 9, ""},        {0, UINT64_MAX, "a😀b"}, {UINT64_MAX, 5, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::utf16_slice(text, c.location, c.length), c.expected) << c.location << "+" << c.length;
  }
  // Unit 2 is the second half of character 1, hence the true flag, while unit 3 starts character
  // 2.
  EXPECT_EQ(utf8::char_at_utf16(text, 2), (utf8::Utf16Bound{1, true}));
  EXPECT_EQ(utf8::char_at_utf16(text, 3), (utf8::Utf16Bound{2, false}));
  EXPECT_EQ(utf8::utf16_offset(text, 2), 3u);
}

// ---- read_caret_window ----

TEST(DeepTextCaret, WindowsAroundTheCaret) {
  // Without limits the window takes 1500 units on each side, clamped to the field: caret 100 in
  // 5000 gives 0 to 1600, and caret 3000 gives 1500 to 4500.
  const std::string field5000 = repeat("a", 5000);
  // Caret, limits, offset and length are in UTF-16 units. In the emoji-cut case, 21 less 19 is
  // unit 2, the second half of the emoji, so the window drops it and keeps 18 letters with the
  // caret at 18. In the refused-range case units 1 to 6 are asked for, the start moves forward to
  // 2, and caret 3 lands at offset 1.
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t caret;
    // No value means the default limit, whereas 0 is a real limit that takes nothing on that side.
    std::optional<std::uint64_t> before, after;
    std::function<void(World&)> setup;
    std::string window;  // empty with `whole`: the expected text is given by range
    // Byte offsets into text, equal to units only because the cases that use them are plain ASCII.
    // Left equal to each other, they mean that window holds the expected text.
    std::uint64_t window_start, window_end;
    std::uint64_t caret_offset, field_len;
    std::string mode;
  } cases[] = {
      {"caret near the start", field5000, 100, {}, {}, {}, "", 0, 1600, 100, 5000, "AXStringForRange"},
      {"caret in the middle", field5000, 3000, {}, {}, {}, "", 1500, 4500, 1500, 5000, "AXStringForRange"},
      {"empty field", "", 0, {}, {}, {}, "", 0, 0, 0, 0, "AXValue"},
      {"caret at the end", kMotif, 35, {}, {}, {}, kMotif, 0, 0, 35, 35, "AXStringForRange"},
      {"start cuts an emoji", "x😀" + repeat("y", 20), 21, 19, 0, {}, repeat("y", 18), 0, 0, 18, 23, "AXStringForRange"},
      {"no character count",
       repeat("b", 30),
       10,
       {},
       {},
       [](World& w) { w.fields->field("f").has_count = false; },
       repeat("b", 30),
       0,
       0,
       10,
       30,
       "AXStringForRange"},
      {"range read refused: value cut forward at pairs", "😀😀abc😀", 3, 2, 3,
       [](World& w) { w.fields->fail(FakeFields::Op::string_for_range, platform::kAxFailure); }, "😀ab", 0, 0, 1, 9,
       "AXValue"},
      {"after near 2^64 saturates", "abc", 1, 0, UINT64_MAX, {}, "bc", 0, 0, 0, 3, "AXStringForRange"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.add("f", c.text, c.caret);
    // Runs after the field is added, since a hook may look it up by id.
    if (c.setup) c.setup(w);
    auto window = read_caret_window(w.desktop, c.before, c.after);
    ASSERT_TRUE(window.ok()) << window.error().text;
    const std::string expected =
        c.window_end > c.window_start ? c.text.substr(c.window_start, c.window_end - c.window_start) : c.window;
    EXPECT_EQ(window.value().window_text, expected);
    EXPECT_EQ(window.value().caret_offset, c.caret_offset);
    EXPECT_EQ(window.value().field_len, c.field_len);
    EXPECT_EQ(window.value().mode, c.mode);
    EXPECT_EQ(window.value().target, "Mail (pid 431)");
  }
}

// Each kind of failure has its own code, so a caller can tell a refused permission, no focus, no
// caret and unreadable text apart.
TEST(DeepTextCaret, ErrorsAndTargets) {
  {
    World w;
    w.denied = "ACCESSIBILITY_DENIED";
    EXPECT_EQ(read_caret_window(w.desktop, {}, {}).error().text, "ACCESSIBILITY_DENIED");
  }
  {
    World w;  // nothing focused
    EXPECT_EQ(read_caret_window(w.desktop, {}, {}).error().text, "NO_FOCUSED_ELEMENT");
  }
  {
    World w;  // a push button
    w.add("f", "", 0).role = platform::Role::other;
    w.fields->fail(FakeFields::Op::selected_range, platform::kAxAttributeUnsupported);
    EXPECT_EQ(read_caret_window(w.desktop, {}, {}).error().text, "NO_CARET");
  }
  {
    World w;  // a password field gives its caret, never its text
    w.add("f", "secret", 3).role = platform::Role::password_text;
    EXPECT_EQ(read_caret_window(w.desktop, {}, {}).error().text, "AX_TEXT_UNAVAILABLE");
  }
  {
    World w;  // no title: no target at all
    // A title made of spaces counts as none, and the pid is then left out too. An edit run
    // differs: with an empty title its report still gives " (pid 0)".
    w.add("f", "abc", 1, "   ");
    EXPECT_EQ(read_caret_window(w.desktop, {}, {}).value().target, "");
  }
}

// ---- apply_text_edits ----

std::string skipped_text(const apply::ApplyEditsReport& report) {
  // Keeps the report's own order, so a test also checks when each edit was refused.
  std::string out;
  for (const auto& s : report.skipped) out += std::to_string(s.index) + ":" + s.reason + " ";
  return out;
}

TEST(DeepTextApply, DirectWritesAndInsertionsInRequestOrder) {
  World w;
  w.add("f", kMotif, 0, "Notes", 612);
  auto report = apply::apply_text_edits(w.desktop, {{"Motif : ", "toux", "fièvre"}}, {});
  ASSERT_TRUE(report.ok()) << report.error().text;
  EXPECT_EQ(Json(report.value()).dump(),
            R"j({"applied":1,"total":1,"mode":"mac-ax-direct","target":"Notes (pid 612)","skipped":[],"error":null})j");
  EXPECT_EQ(w.fields->field("f").text, "😀 Motif : fièvre depuis trois jours.");
  // The emoji counts two units in the range sent to the field.
  EXPECT_EQ(w.fields->selections_set(), (std::vector<TextRange>{{11, 4}}));

  // Both insertions belong just after the anchor, so the later one is written first: céphalées
  // goes in, then toux is placed before it, and the text reads in request order.
  report = apply::apply_text_edits(w.desktop, {{"Motif : ", "", "toux, "}, {"Motif : ", "", "céphalées, "}}, {});
  EXPECT_EQ(report.value().applied, 2u);
  EXPECT_EQ(w.fields->field("f").text, "😀 Motif : toux, céphalées, fièvre depuis trois jours.");
  EXPECT_TRUE(w.pasted.empty());
}

TEST(DeepTextApply, ClipboardPathPastesAndWaitsBetweenEdits) {
  World w;
  // A field whose text cannot be set sends the run through the clipboard instead of ending it.
  w.add("f", "Motif : toux\ndepuis trois jours.", 0).text_settable = false;
  auto report = apply::apply_text_edits(w.desktop, {{"", "toux", "fièvre"}, {"depuis ", "trois", "deux"}}, {});
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(report.value().mode, "mac-clipboard");
  EXPECT_EQ(report.value().applied, 2u);
  EXPECT_EQ(w.fields->field("f").text, "Motif : fièvre\ndepuis deux jours.");
  EXPECT_EQ(w.pasted, (std::vector<std::string>{"deux", "fièvre"}));  // from the end of the text
  // Two pastes but one pause: the wait lies between edits and does not follow the last one.
  EXPECT_EQ(w.pauses, (std::vector<std::chrono::milliseconds>{kPastedEditSettle}));
  EXPECT_EQ(w.pasted_in_terminal, (std::vector<bool>{false, false}));

  World t;  // a terminal pastes with its own chord
  auto& terminal = t.add("t", "ls -l", 0);
  terminal.role = platform::Role::terminal;
  terminal.text_settable = false;
  ASSERT_EQ(apply::apply_text_edits(t.desktop, {{"ls ", "-l", "-la"}}, {}).value().applied, 1u);
  EXPECT_EQ(t.pasted_in_terminal, (std::vector<bool>{true}));
}

// Each anchor ends with a space, so "mot1 " cannot match inside mot10, and each plus sign has to
// land after its own word. The one edit that matches nothing is reported at index 1000 without
// stopping the others.
TEST(DeepTextApply, AThousandEditsStayInsideTheirSpans) {
  World w;
  std::string text;
  std::vector<EditInput> edits;
  for (int i = 0; i < 1000; ++i) {
    text += "mot" + std::to_string(i) + " ";
    edits.push_back({"mot" + std::to_string(i) + " ", "", "+"});
  }
  edits.push_back({"", "absent de ce champ", "x"});
  w.add("f", text, 0);
  auto report = apply::apply_text_edits(w.desktop, edits, {});
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(report.value().applied, 1000u);
  EXPECT_EQ(skipped_text(report.value()), "1000:NOT_FOUND ");
  const std::string& result = w.fields->field("f").text;
  EXPECT_TRUE(result.starts_with("mot0 +mot1 +mot2 +")) << result.substr(0, 40);
  EXPECT_TRUE(result.ends_with("mot999 +"));
}

TEST(DeepTextApply, FocusMovesDuringTheRun) {
  // Calls of a run: focus, title, text, two settable checks, text; then per edit: focus,
  // text, select, write. Call 7 is the first edit's focus check.
  {
    World w;  // the user clicks into another field of the same application after the first paste
    w.add("f", "un deux trois", 0).text_settable = false;
    w.add("g", "autre champ", 0).text_settable = false;
    // With two fields the focus is set by hand, so the run is sure to start on f.
    w.fields->focus("f");
    auto* fields = w.fields.get();
    // The initializer copies the old paste before the assignment replaces it. Captured by
    // reference, it would make the wrapper call itself.
    w.desktop.paste = [&w, fields, inner = w.desktop.paste](std::string_view text, bool terminal) {
      auto done = inner(text, terminal);
      fields->focus("g");
      return done;
    };
    auto report = apply::apply_text_edits(w.desktop, {{"un ", "deux", "2"}, {"", "trois", "3"}}, {});
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report.value().applied, 1u);
    // Edits are written from the end, so trois is done first and edit 0 is the one that meets the
    // moved focus. A paste would land in g, so another field of the same application is enough to
    // refuse it.
    EXPECT_EQ(skipped_text(report.value()), "0:TARGET_CHANGED ");
    EXPECT_EQ(w.fields->field("f").text, "un deux 3");
    EXPECT_EQ(w.fields->field("g").text, "autre champ");
  }
  {
    World w;  // a direct write goes to the field found at the start anyway
    w.add("f", "un deux trois", 0);
    w.add("g", "autre champ", 0);
    w.fields->focus("f");
    // Call 8 is the first edit's text read, just after its focus check, so only the second edit
    // finds g focused. Title and pid are the same as those of f, and the write is addressed to f
    // itself, so both edits go through.
    w.fields->before_call(8, [](FakeFields& f) { f.focus("g"); });
    auto report = apply::apply_text_edits(w.desktop, {{"un ", "deux", "2"}, {"", "trois", "3"}}, {});
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report.value().applied, 2u) << skipped_text(report.value());
    EXPECT_EQ(w.fields->field("f").text, "un 2 3");
    EXPECT_EQ(w.fields->field("g").text, "autre champ");
  }
  {
    World w;  // another application: every remaining edit is refused
    w.add("f", "un deux trois", 0);
    w.add("g", "autre champ", 0, "Autre", 99);
    w.fields->focus("f");
    // The switch comes just before the first focus check, so nothing has been written yet.
    w.fields->before_call(7, [](FakeFields& f) { f.focus("g"); });
    auto report = apply::apply_text_edits(w.desktop, {{"un ", "deux", "2"}, {"", "trois", "3"}, {"", "zzz", "x"}}, {});
    ASSERT_TRUE(report.ok());
    // Edits refused by the plan come first, then the others in their order of writing, from the
    // end.
    EXPECT_EQ(skipped_text(report.value()), "2:NOT_FOUND 1:TARGET_CHANGED 0:TARGET_CHANGED ");
    EXPECT_EQ(w.fields->field("f").text, "un deux trois");
  }
}

// An untrackable field gives a failed result before anything is written. A failure met once the
// edits have begun goes into the report's error instead, beside the count of edits already
// applied.
TEST(DeepTextApply, RefusalsAndStops) {
  {
    World w;  // a password field: nothing is touched
    w.add("f", "secret", 0).role = platform::Role::password_text;
    EXPECT_EQ(apply::apply_text_edits(w.desktop, {{"", "secret", "x"}}, {}).error().text, "TRACKING_UNSUPPORTED");
    EXPECT_EQ(w.fields->field("f").text, "secret");
  }
  {
    World w;
    // Without a settable range no edit could be aimed at its span, so the field is refused even
    // with no edits to make.
    w.add("f", "abc", 0).range_settable = false;
    EXPECT_EQ(apply::apply_text_edits(w.desktop, {}, {}).error().text, "TRACKING_UNSUPPORTED");
  }
  {
    World w;  // no edit, trackable field
    w.add("f", "abc", 0);
    EXPECT_EQ(
        Json(apply::apply_text_edits(w.desktop, {}, {}).value()).dump(),
        R"j({"applied":0,"total":0,"mode":"mac-ax-direct","target":"Mail (pid 431)","skipped":[],"error":null})j");
  }
  {
    World w;  // no title, pid unknown: a space and pid 0, every edit refused
    w.add("f", "abc", 0, "", 0);
    auto report = apply::apply_text_edits(w.desktop, {{"", "b", "x"}}, {});
    EXPECT_EQ(report.value().target, " (pid 0)");
    EXPECT_EQ(skipped_text(report.value()), "0:TARGET_CHANGED ");
  }
  {
    World w;  // selecting fails on the second of three: the third is in neither list
    w.add("f", "un deux trois", 0);
    // The last argument picks the call that fails. Written from the end, trois succeeds, deux
    // fails and un is not tried.
    w.fields->fail(FakeFields::Op::set_range, platform::kAxCannotComplete, 2);
    auto report = apply::apply_text_edits(w.desktop, {{"", "un", "1"}, {"", "deux", "2"}, {"", "trois", "3"}}, {});
    EXPECT_EQ(report.value().applied, 1u);
    EXPECT_EQ(report.value().error, "AXSelectedTextRange: kAXErrorCannotComplete (-25204)");
    EXPECT_TRUE(report.value().skipped.empty());
    EXPECT_EQ(w.fields->field("f").text, "un deux 3");
  }
  {
    World w;  // replacing fails: the other attribute's name
    w.add("f", "un deux", 0);
    w.fields->fail(FakeFields::Op::set_text, platform::kAxAttributeUnsupported);
    auto report = apply::apply_text_edits(w.desktop, {{"", "deux", "2"}}, {});
    EXPECT_EQ(report.value().error, "AXSelectedText: kAXErrorAttributeUnsupported (-25205)");
  }
  {
    World w;  // the user retyped the word after the plan: the edit is not found again
    w.add("f", "un deux trois", 0);
    // Call 8 is the text read made just before the edit is written. The edit is located again in
    // that fresh text, so the planned span is not written over what the user has typed since.
    w.fields->before_call(8, [](FakeFields& f) { f.field("f").text = "un DEUX trois"; });
    auto report = apply::apply_text_edits(w.desktop, {{"un ", "deux", "2"}}, 1.0);
    EXPECT_EQ(skipped_text(report.value()), "0:NOT_FOUND ");
    EXPECT_EQ(w.fields->field("f").text, "un DEUX trois");
  }
  {
    World w;  // the text turns unreadable before an edit
    w.add("f", "un deux", 0);
    // The plan was made while the text could be read, so it is the read before the first write
    // that fails and ends the run.
    w.fields->before_call(8, [](FakeFields& f) {
      f.field("f").has_text = false;
      f.field("f").has_count = false;
    });
    auto report = apply::apply_text_edits(w.desktop, {{"", "deux", "2"}}, {});
    EXPECT_EQ(report.value().error, "AX_TEXT_UNAVAILABLE");
    EXPECT_EQ(report.value().applied, 0u);
  }
}

// ---- Through the command table ----

TEST(DeepTextCommands, AnswerJsonFromTheWorker) {
  FakeAppHandle app;
  World w;
  w.add("f", kMotif, 35, "Notes", 77);
  // The worker given here runs each job at once on the calling thread, so the answer is there when
  // call returns.
  ASSERT_TRUE(app.states().manage<DeepTextState>(w.desktop, [](std::function<void()> job) { job(); }));
  EXPECT_EQ(call(app, "read_caret_window", R"({"before":null})"),
            std::string(R"(resolve {"windowText":")") + kMotif +
                R"j(","caretOffset":35,"fieldLen":35,"mode":"AXStringForRange","target":"Notes (pid 77)"})j");
  // Only the start of the message is compared, and the second prefix is one shorter because
  // "after" has one letter less than "before". A null limit counts as left out, but a negative or
  // fractional one is rejected.
  EXPECT_EQ(call(app, "read_caret_window", R"({"before":-1})").substr(0, 36), "reject \"invalid args `before` for co");
  EXPECT_EQ(call(app, "read_caret_window", R"({"after":1.5})").substr(0, 35), "reject \"invalid args `after` for co");

  EXPECT_EQ(
      call(app, "apply_text_edits",
           R"({"edits":[{"anchorBefore":"Motif : ","oldText":"toux","newText":"fièvre"}],"minScore":null})"),
      R"j(resolve {"applied":1,"total":1,"mode":"mac-ax-direct","target":"Notes (pid 77)","skipped":[],"error":null})j");
  // Each body breaks one rule: edits missing, edits not an array, an edit without newText, a
  // number for oldText, a string for minScore.
  const std::vector<std::string> bad = {
      R"({})",
      R"({"edits":{}})",
      R"({"edits":[{"anchorBefore":"","oldText":"a"}]})",
      R"({"edits":[{"anchorBefore":"","oldText":1,"newText":""}]})",
      R"({"edits":[],"minScore":"0.5"})",
  };
  for (const auto& body : bad) {
    EXPECT_TRUE(call(app, "apply_text_edits", body).starts_with("reject \"invalid args `")) << body;
  }
}

}  // namespace
}  // namespace vantrel_orvane_lib::deep_text
