// read_selection_clipboard on a real desktop: the GTK test window and lxterminal as the
// focused application, xclip as the previous owner of the clipboard.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/managed_states.hpp"
#include "deep_text/selection_copy.hpp"
#include "startup/lib.hpp"
#include "support/delivery_suite.hpp"

namespace {

namespace deep_text = vantrel_orvane_lib::deep_text;
namespace delivery = vantrel_orvane_lib::delivery;
using namespace std::chrono_literals;
using namespace vantrel_orvane_lib::testing;

class SelectionCopyIt : public DeliverySuite {
 protected:
  // The desktop as the application wires it, on delivery's facilities.
  deep_text::Desktop& desktop() {
    if (!states_) {
      states_ = std::make_unique<vantrel_orvane_lib::shell::ManagedStates>();
      states_->manage<delivery::DeliveryState>(facilities());
      vantrel_orvane_lib::manage_deep_text(*states_);
    }
    return states_->get<deep_text::DeepTextState>()->desktop();
  }

  // "Motif : toux depuis trois jours." in the entry with "trois" selected.
  static void select_trois(TestWindow& window) {
    const std::string text = "Motif : toux depuis trois jours.";
    ASSERT_EQ(run({"xdotool", "type", "--delay", "10", text}), 0);
    ASSERT_TRUE(window.shows("entry", text)) << window.text("entry").value_or("<nothing>");
    std::vector<std::string> keys = {"xdotool", "key", "--delay", "10"};
    for (int i = 0; i < 7; ++i) keys.emplace_back("Left");  // before " jours."
    for (int i = 0; i < 5; ++i) keys.emplace_back("shift+Left");
    ASSERT_EQ(run(keys), 0);
  }

  std::unique_ptr<vantrel_orvane_lib::shell::ManagedStates> states_;
};

// The copy changes nothing in the field, and every format of the clipboard comes back.
TEST_F(SelectionCopyIt, TheSelectionIsReadAndTheClipboardComesBack) {
  const std::pair<std::string, std::string> previous[] = {{"UTF8_STRING", "ancien"}, {"image/png", test_png()}};
  for (const auto& [target, content] : previous) {
    SCOPED_TRACE(target);
    xclip_owns(content, target);
    TestWindow window(ORVANE_TEST_WINDOW, "text");
    ASSERT_TRUE(window.ready());
    select_trois(window);
    // The longest settle: a loaded machine may take more than the default to copy.
    const auto copy = deep_text::read_selection_clipboard(desktop(), 500, {});
    ASSERT_TRUE(copy.ok()) << copy.error().text;
    EXPECT_EQ(copy.value().selection_text, "trois");
    EXPECT_TRUE(copy.value().clipboard_restored);
    EXPECT_TRUE(clipboard_text(target) == content);
    EXPECT_EQ(window.text("entry"), "Motif : toux depuis trois jours.");
  }
}

TEST_F(SelectionCopyIt, NothingSelectedReadsAsNoSelection) {
  xclip_owns("ancien", "UTF8_STRING");
  TestWindow window(ORVANE_TEST_WINDOW, "text");
  ASSERT_TRUE(window.ready());
  const auto copy = deep_text::read_selection_clipboard(desktop(), {}, {});
  ASSERT_TRUE(copy.ok()) << copy.error().text;
  EXPECT_EQ(copy.value().selection_text, std::nullopt);
  EXPECT_TRUE(copy.value().clipboard_restored);
  EXPECT_EQ(clipboard_text(), "ancien");
}

// Ctrl+C would interrupt the terminal's program; the copy chord there is Ctrl+Shift+C.
TEST_F(SelectionCopyIt, TheTerminalsProgramIsNotInterrupted) {
  const auto out = *home_ / "terminal-copy";
  Process terminal({"lxterminal", "--no-remote", "-e", "sh -c \"cat -v > '" + out.string() + "'\""}, false);
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(out); }, 20s)) << "lxterminal did not start";
  std::this_thread::sleep_for(300ms);
  xclip_owns("ancien", "UTF8_STRING");
  const auto copy = deep_text::read_selection_clipboard(desktop(), {}, {});
  ASSERT_TRUE(copy.ok()) << copy.error().text;
  EXPECT_EQ(clipboard_text(), "ancien");
  ASSERT_EQ(run({"xdotool", "type", "--delay", "10", "echo bonjour\n"}), 0);
  auto read_back = [&] {
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_TRUE(eventually([&] { return read_back().find("echo bonjour") != std::string::npos; })) << read_back();
  EXPECT_EQ(read_back().find("^C"), std::string::npos) << read_back();
}

}  // namespace
