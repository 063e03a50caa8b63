// Global shortcuts on a real X server (Xvfb), pressed with xdotool.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.hpp"
#include "platform/linux/x11_global_shortcuts.hpp"

extern char** environ;

using namespace vantrel_orvane_lib::platform;
using namespace std::chrono_literals;

namespace {

int run(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One Xvfb for the suite, on the display number it picks itself.
class XServer : public ::testing::Environment {
 public:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> argv{"Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "1280x800x24"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ASSERT_EQ(posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, args.data(), environ), 0);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = 0;
};

const auto* const kXServer = ::testing::AddGlobalTestEnvironment(new XServer);

struct Recorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<GlobalShortcuts::Id, KeyState>> events;
  std::vector<std::uint64_t> times;

  void operator()(GlobalShortcuts::Id id, KeyState state, std::uint64_t at_ms) {
    std::lock_guard lock(mutex);
    events.emplace_back(id, state);
    times.push_back(at_ms);
    changed.notify_all();
  }
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return events.size() >= count; });
  }
  std::vector<std::pair<GlobalShortcuts::Id, KeyState>> snapshot() {
    std::lock_guard lock(mutex);
    return events;
  }
};

Accelerator parse(const char* text) { return std::get<Accelerator>(parse_accelerator(text)); }

// Another X client, for combinations held elsewhere.
class OtherClient {
 public:
  OtherClient() : display_(XOpenDisplay(nullptr)) {}
  ~OtherClient() {
    if (display_) XCloseDisplay(display_);
  }
  // Whether the grab of keycode(key)+modifiers succeeded.
  bool grab(KeySym key, unsigned modifiers) {
    const auto keycode = XKeysymToKeycode(display_, key);
    auto* c = XGetXCBConnection(display_);
    auto cookie =
        xcb_grab_key_checked(c, 0, static_cast<xcb_window_t>(DefaultRootWindow(display_)),
                             static_cast<std::uint16_t>(modifiers), keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (auto* error = xcb_request_check(c, cookie)) {
      free(error);
      return false;
    }
    return true;
  }

 private:
  Display* display_;
};

}  // namespace

TEST(X11GlobalShortcuts, OnePressAndOneReleaseWhileHeld) {
  auto shortcuts = linux_impl::make_x11_global_shortcuts();
  Recorder recorder;
  shortcuts->set_listener([&](GlobalShortcuts::Id id, KeyState s, std::uint64_t at) { recorder(id, s, at); });
  shortcuts->grab(1, parse("Control+Alt+D"));

  ASSERT_EQ(run({"xdotool", "keydown", "ctrl+alt+d"}), 0);
  ASSERT_TRUE(recorder.wait_for(1));
  std::this_thread::sleep_for(1500ms);  // long past the auto-repeat delay
  ASSERT_EQ(run({"xdotool", "keyup", "d", "alt", "ctrl"}), 0);
  ASSERT_TRUE(recorder.wait_for(2));
  std::this_thread::sleep_for(300ms);
  const auto events = recorder.snapshot();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], std::make_pair(GlobalShortcuts::Id{1}, KeyState::pressed));
  EXPECT_EQ(events[1], std::make_pair(GlobalShortcuts::Id{1}, KeyState::released));
  {
    // The events carry the X server's times: the key was held for the whole sleep.
    std::lock_guard lock(recorder.mutex);
    EXPECT_GE(recorder.times[1] - recorder.times[0], 1500u);
    EXPECT_LT(recorder.times[1] - recorder.times[0], 10'000u);
  }

  // With CapsLock on the combination still answers.
  ASSERT_EQ(run({"xdotool", "key", "Caps_Lock"}), 0);
  ASSERT_EQ(run({"xdotool", "key", "ctrl+alt+d"}), 0);
  ASSERT_TRUE(recorder.wait_for(4));
  ASSERT_EQ(run({"xdotool", "key", "Caps_Lock"}), 0);
}

TEST(X11GlobalShortcuts, ACombinationHeldElsewhereIsRefusedAndReleaseGivesItBack) {
  OtherClient other;
  ASSERT_TRUE(other.grab(XK_m, ControlMask | ShiftMask));
  auto shortcuts = linux_impl::make_x11_global_shortcuts();
  shortcuts->set_listener([](GlobalShortcuts::Id, KeyState, std::uint64_t) {});
  try {
    shortcuts->grab(1, parse("Control+Shift+M"));
    FAIL() << "the grab should have been refused";
  } catch (const PlatformError& e) {
    EXPECT_STREQ(e.what(), "combinaison déjà utilisée par une autre application");
  }

  shortcuts->grab(2, parse("Control+Shift+F8"));
  EXPECT_FALSE(other.grab(XK_F8, ControlMask | ShiftMask));
  shortcuts->release(2);
  EXPECT_TRUE(other.grab(XK_F8, ControlMask | ShiftMask));
}
