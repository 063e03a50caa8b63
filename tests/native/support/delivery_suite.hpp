#pragma once

// The desktop of the text-delivery integration suites: openbox and a private D-Bus session for
// the suite (the accessibility bus starts on demand), on the suite's Xvfb, with xclip to set
// and read the clipboard.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "delivery/delivery.hpp"
#include "platform/accessibility.hpp"
#include "platform/clipboard.hpp"
#include "platform/keys.hpp"
#include "support/desktop_process.hpp"

namespace vantrel_orvane_lib::testing {

inline std::string clipboard_text(const std::string& target = "UTF8_STRING") {
  return output_of({"xclip", "-selection", "clipboard", "-o", "-t", target});
}

// xclip owns the clipboard with these bytes until someone else takes it.
inline void xclip_owns(const std::string& bytes, const std::string& target) {
  Process xclip({"xclip", "-selection", "clipboard", "-i", "-t", target}, false, bytes);
  xclip.wait();  // it goes on serving in the background
  ASSERT_TRUE(eventually([&] { return output_of({"xclip", "-selection", "clipboard", "-o", "-t", target}) == bytes; }));
}

// A small PNG header and 4 KiB of bytes of every value.
inline std::string test_png() {
  std::string png = "\x89PNG\r\n\x1a\n";
  for (int i = 0; i < 4096; ++i) png += static_cast<char>(i * 7);
  return png;
}

// openbox and a private D-Bus session for the suite; the accessibility bus starts on demand.
class DeliverySuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/orvane-delivery-it.XXXXXX";
    home_ = new std::filesystem::path(mkdtemp(pattern));
    for (auto [variable, kind] : {std::pair{"XDG_DATA_HOME", "data"},
                                  {"XDG_CACHE_HOME", "cache"},
                                  {"XDG_CONFIG_HOME", "config"},
                                  {"XDG_RUNTIME_DIR", "runtime"}}) {
      std::filesystem::create_directories(*home_ / kind);
      setenv(variable, (*home_ / kind).c_str(), 1);
    }
    std::filesystem::permissions(*home_ / "runtime", std::filesystem::perms::owner_all);
    // GTK shows its fields to the accessibility bus only without this.
    unsetenv("NO_AT_BRIDGE");
    bus_ = new Process({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"}, true);
    ASSERT_TRUE(eventually([] { return !bus_->lines().empty(); })) << "dbus-daemon did not start";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_->lines().front().c_str(), 1);
    // Quiet: it complains about every key binding a Cyrillic layout lacks.
    wm_ = new Process({"openbox", "--sm-disable"}, false, {}, true);
    ASSERT_TRUE(eventually([] {
      return output_of({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
    })) << "openbox did not start";
  }
  static void TearDownTestSuite() {
    run({"setxkbmap", "us"});
    // Their display connections go before the X server does.
    keys_.reset();
    accessibility_.reset();
    delete wm_;
    delete bus_;
    std::error_code ignored;
    std::filesystem::remove_all(*home_, ignored);
    delete home_;
  }

  void SetUp() override { ASSERT_EQ(run({"setxkbmap", "us"}), 0); }

  static delivery::Facilities facilities() {
    if (!accessibility_) accessibility_ = platform::make_accessibility();
    if (!keys_) keys_ = platform::make_keys();
    return {platform::system_clipboard(), keys_, accessibility_, {}};
  }

  static inline std::shared_ptr<platform::Accessibility> accessibility_;
  static inline std::shared_ptr<platform::Keys> keys_;
  static inline std::filesystem::path* home_ = nullptr;
  static inline Process* bus_ = nullptr;
  static inline Process* wm_ = nullptr;
};

}  // namespace vantrel_orvane_lib::testing
