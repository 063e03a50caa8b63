// The in-memory clipboard other suites build on: its bounds and its receipts must behave as
// the real owner's, or tests on it prove nothing.
#include <gtest/gtest.h>

#include "platform/fake/fake_clipboard.hpp"

namespace vantrel_orvane_lib::fake {
namespace {

using namespace std::chrono_literals;
using platform::ReceiptOutcome;

// Each row gives an owner's targets and the limits, then names what save must keep and what it
// must skip. Both lists are compared in the order the owner offered them.
TEST(FakeClipboard, SaveKeepsAnsweringTargetsWithinItsBounds) {
  const auto png = std::vector<std::uint8_t>(3000, 0x89);
  struct Case {
    const char* name;
    std::vector<FakeClipboard::ForeignTarget> owner;
    platform::SaveLimits limits;
    std::vector<std::string> kept;
    std::vector<std::string> skipped;
  };
  // In the last row two silent targets at 300 ms each would need 600 ms, more than the 500 ms
  // allowed, so the text behind them is skipped although it would have answered. In the size row
  // the 3000 bytes of png exceed the limit of 100, while the one byte of text fits.
  const Case cases[] = {
      {"text and image",
       {{"UTF8_STRING", FakeClipboard::bytes("ancien")}, {"image/png", png}},
       {},
       {"UTF8_STRING", "image/png"},
       {}},
      {"silent target",
       {{"TARGETS_X", std::nullopt}, {"UTF8_STRING", FakeClipboard::bytes("a")}},
       {},
       {"UTF8_STRING"},
       {"TARGETS_X"}},
      {"slow target",
       {{"image/png", png, 400ms}, {"UTF8_STRING", FakeClipboard::bytes("a")}},
       {},
       {"UTF8_STRING"},
       {"image/png"}},
      {"size bound",
       {{"image/png", png}, {"UTF8_STRING", FakeClipboard::bytes("a")}},
       {300ms, 1500ms, 100},
       {"UTF8_STRING"},
       {"image/png"}},
      {"total time",
       {{"a", std::nullopt}, {"b", std::nullopt}, {"UTF8_STRING", FakeClipboard::bytes("a")}},
       {300ms, 500ms, 1000},
       {},
       {"a", "b", "UTF8_STRING"}},
  };
  for (const auto& c : cases) {
    FakeClipboard clipboard;
    clipboard.set_foreign_owner(c.owner);
    auto saved = clipboard.save(c.limits);
    ASSERT_TRUE(saved) << c.name;
    std::vector<std::string> kept;
    for (const auto& item : saved.value().items) kept.push_back(item.target);
    EXPECT_EQ(kept, c.kept) << c.name;
    EXPECT_EQ(saved.value().skipped, c.skipped) << c.name;
    // now() is the fake's own clock, at zero for the fresh clipboard of each row, so it reads as
    // the time the save took.
    EXPECT_LE(clipboard.now(), c.limits.total) << c.name;
  }
}

TEST(FakeClipboard, ReceiptIsALaterTextRequestNotFromTheManager) {
  struct Case {
    const char* name;
    std::vector<FakeClipboard::Reader> readers;
    ReceiptOutcome outcome;
    // Clock reading once the wait is over: the moment of the receipt, or the full 2000 ms when
    // none came.
    std::chrono::milliseconds at;
  };
  const Case cases[] = {
      {"reader at once", {{0ms}}, ReceiptOutcome::Received, 0ms},
      {"reader at 1.5 s", {{1500ms, "text/plain;charset=utf-8"}}, ReceiptOutcome::Received, 1500ms},
      {"no reader", {}, ReceiptOutcome::TimedOut, 2000ms},
      {"reader too late", {{2500ms}}, ReceiptOutcome::TimedOut, 2000ms},
      {"manager only", {{10ms, "UTF8_STRING", true}}, ReceiptOutcome::TimedOut, 2000ms},
      {"targets only, then text", {{5ms, "TARGETS"}, {20ms, "STRING"}}, ReceiptOutcome::Received, 20ms},
  };
  for (const auto& c : cases) {
    FakeClipboard clipboard;
    clipboard.set_text("Bonjour").ok();
    // Taken before the paste: a receipt must be later than this mark, and the reader at 0 ms could
    // otherwise fall before it.
    const auto before = clipboard.last_request();
    for (const auto& reader : c.readers) clipboard.add_reader(reader);
    // The clock still stands at zero here, so a reader at 1500 ms ends the wait at 1500 and one at
    // 2500 ms misses the 2 s limit. A TARGETS request at 5 ms does not end it, the STRING request
    // at 20 ms does.
    clipboard.notify_paste();
    const auto receipt = clipboard.wait_for_receipt(before, 2s);
    EXPECT_EQ(receipt.outcome, c.outcome) << c.name;
    EXPECT_EQ(clipboard.now(), c.at) << c.name;
  }
}

TEST(FakeClipboard, RestoreOnlyWhileOwnerAndOnlyWhatWasSaved) {
  const auto ancien = FakeClipboard::bytes("ancien");
  struct Case {
    const char* name;
    bool had_content;
    bool other_copy_meanwhile;
    std::optional<std::string> text_after;
  };
  const Case cases[] = {
      {"saved text comes back", true, false, "ancien"},
      {"empty clipboard keeps the paste", false, false, "Bonjour"},
      {"a later copy wins", true, true, "copie"},
  };
  for (const auto& c : cases) {
    FakeClipboard clipboard;
    if (c.had_content) clipboard.set_foreign_owner({{"UTF8_STRING", ancien}});
    auto saved = clipboard.save();
    ASSERT_TRUE(saved);
    clipboard.set_text("Bonjour").ok();
    if (c.other_copy_meanwhile) clipboard.set_foreign_owner({{"UTF8_STRING", FakeClipboard::bytes("copie")}});
    // With nothing saved the pasted text stays, and with another owner in place the call changes
    // nothing. put_back, tested below, acts in both cases.
    clipboard.restore_when_quiet(std::move(saved).value(), 80ms);
    EXPECT_EQ(clipboard.text(), c.text_after) << c.name;
  }
}

TEST(FakeClipboard, FailuresAreScriptedPerOperation) {
  FakeClipboard clipboard;
  // The scripted failure is used up by one call: the same set_text passes the second time.
  clipboard.fail(FakeClipboard::Op::SetText, "pas d’affichage");
  auto first = clipboard.set_text("a");
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().text, "pas d’affichage");
  EXPECT_TRUE(clipboard.set_text("a"));
  // The text set just above is what gets handed over, so the answer depends on the manager alone.
  // manager_copy() is dereferenced after Saved, when there is a copy to read.
  EXPECT_EQ(clipboard.hand_over_to_manager(1s).value(), platform::HandOver::NoManager);
  clipboard.set_manager_running(true);
  EXPECT_EQ(clipboard.hand_over_to_manager(1s).value(), platform::HandOver::Saved);
  EXPECT_EQ(clipboard.manager_copy()->text(), "a");
}

TEST(FakeClipboard, FailuresAreScriptedPerCall) {
  FakeClipboard clipboard;
  // Calls are counted from one: the first and third save pass, the second fails with the given
  // text.
  clipboard.fail_call(FakeClipboard::Op::Save, 2, "lent");
  EXPECT_TRUE(clipboard.save());
  auto second = clipboard.save();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text, "lent");
  EXPECT_TRUE(clipboard.save());
}

TEST(FakeClipboard, PutBackOwnsTheSnapshotOverAnyOwnerOrEmptiesTheClipboard) {
  FakeClipboard clipboard;
  clipboard.set_foreign_owner({{"UTF8_STRING", FakeClipboard::bytes("ancien")}});
  auto saved = clipboard.save();
  ASSERT_TRUE(saved);
  // Another owner takes over after the save; restore_when_quiet would leave this copy in place,
  // put_back replaces it.
  clipboard.set_foreign_owner({{"UTF8_STRING", FakeClipboard::bytes("copie")}});
  ASSERT_TRUE(clipboard.put_back(saved.value()));
  EXPECT_EQ(clipboard.text(), "ancien");
  EXPECT_TRUE(clipboard.owns_clipboard());
  clipboard.set_foreign_owner({{"UTF8_STRING", FakeClipboard::bytes("copie")}});
  // An empty snapshot leaves no content at all, not the copy made just before.
  ASSERT_TRUE(clipboard.put_back(platform::ClipboardSnapshot{}));
  EXPECT_EQ(clipboard.content(), std::nullopt);
}

}  // namespace
}  // namespace vantrel_orvane_lib::fake
