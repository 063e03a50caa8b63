/*
 * Exercises application start-up against fake platform back ends, so that no real tray, HID device
 * or sound server is needed. The SetupTest fixture registers the SpeechMike state in a fake
 * application, then setup() hands that application, a fake tray and a pixel buffer to setup_app,
 * which gives back nothing or an error text. Tests arm a failure before calling setup(); after it
 * they drive the menu through the tray fake and read the effects back from the application fake.
 * The remaining tests call the close handler, the sound states and the option parser directly,
 * without the fixture.
 */
#include "startup/lib.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <system_error>

#include "platform/fake/fake_app_handle.hpp"
#include "platform/fake/fake_audio_input.hpp"
#include "platform/fake/fake_hid.hpp"
#include "platform/fake/fake_output_volume.hpp"
#include "platform/fake/fake_system_sound.hpp"
#include "platform/fake/fake_tray.hpp"
#include "shell/application.hpp"
#include "speechmike/speechmike.hpp"
#include "support/call.hpp"

namespace vantrel_orvane_lib {
namespace {

using platform::TrayButton;
using platform::TrayButtonState;

// kept_ is declared after app_ and trays_, so the icon is destroyed before the fakes it was built
// with.
class SetupTest : public ::testing::Test {
 protected:
  SetupTest() {
    speechmike::ListenerEnv env;
    env.hid = std::make_shared<fake::FakeHid>(std::make_shared<fake::VirtualHidClock>());
    // The listener is not run here: its tests are speechmike_listener_test.cpp.
    env.start_thread = [this](std::function<void()> body) {
      // The flag is read when a thread is asked for, not when the lambda is made, so a test can
      // set it after construction as long as it does so before setup(). std::system_error is also
      // what std::thread throws when the system has no thread to give.
      if (refuse_thread_) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      // Storing the body instead of running it makes a non-empty listener_ the proof that setup
      // asked for the thread.
      listener_ = std::move(body);
    };
    app_.states().manage<speechmike::SpeechMikeState>(env);
    // Sets the fourth byte of each RGBA pixel, the alpha, which gives an opaque black image: 32 x
    // 32 pixels, 4,096 bytes.
    for (std::size_t i = 0; i < pixels_.size(); i += 4) pixels_[i + 3] = 255;
  }

  // Gives the error text, or nothing on success. The callback takes ownership of the icon and
  // moves it into kept_, so the icon outlives the call.
  std::optional<std::string> setup() {
    return setup_app(app_, trays_, platform::RgbaImage{32, 32, pixels_},
                     [this](std::unique_ptr<platform::TrayIcon> icon) { kept_ = std::move(icon); });
  }

  fake::FakeAppHandle app_;
  fake::FakeTrayBackend trays_;
  std::array<std::uint8_t, 32 * 32 * 4> pixels_{};
  std::unique_ptr<platform::TrayIcon> kept_;
  bool refuse_thread_ = false;
  std::function<void()> listener_;
};

TEST_F(SetupTest, BuildsOneTrayIconWithTheMenuInOrder) {
  ASSERT_EQ(setup(), std::nullopt);
  ASSERT_EQ(trays_.icons().size(), 1u);
  const auto& icon = trays_.icons().front();
  EXPECT_EQ(icon.spec.tooltip, "Vantrel Orvane");
  EXPECT_EQ(icon.spec.icon.width, 32u);
  EXPECT_EQ(icon.spec.icon.height, 32u);
  // Compares the whole buffer, so a change of channel order or a lost row would show.
  EXPECT_EQ(icon.icon_pixels, std::vector<std::uint8_t>(pixels_.begin(), pixels_.end()));

  struct Item {
    const char* id;
    const char* label;
    bool enabled;
  };
  const Item expected[] = {
      {"show", "Afficher", true},
      {"toggle_rec", "Démarrer la dictée", true},
      {"sep", "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500", false},
      {"quit", "Quitter", true},
  };
  // Must stop the test on a mismatch: the loop below indexes the menu up to the expected size and
  // would read past the end of a shorter one.
  ASSERT_EQ(icon.spec.menu.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(icon.spec.menu[i].id, expected[i].id);
    EXPECT_EQ(icon.spec.menu[i].label, expected[i].label);
    EXPECT_EQ(icon.spec.menu[i].enabled, expected[i].enabled);
  }
  EXPECT_EQ(icon.spec.menu[2].label.size(), 27u);  // nine U+2500, three bytes each
  EXPECT_TRUE(kept_);                              // the shell keeps the icon alive
  EXPECT_EQ(trays_.live_icons(), 1u);
}

TEST_F(SetupTest, FillsTheSpeechMikeSender) {
  ASSERT_EQ(setup(), std::nullopt);
  EXPECT_TRUE(app_.states().get<speechmike::SpeechMikeState>()->sender);
}

// The bare application has no SpeechMike state registered. The error has to come before the tray
// is built, which the empty icon list confirms.
TEST_F(SetupTest, WithoutTheSpeechMikeStateTheStartStops) {
  fake::FakeAppHandle bare;
  auto error = setup_app(bare, trays_, platform::RgbaImage{32, 32, pixels_}, [](auto) {});
  ASSERT_TRUE(error);
  EXPECT_TRUE(trays_.icons().empty());
}

TEST_F(SetupTest, StartsTheSpeechMikeListenerFirst) {
  ASSERT_EQ(setup(), std::nullopt);
  EXPECT_TRUE(listener_);
  EXPECT_TRUE(app_.states().get<speechmike::SpeechMikeState>()->sender);
}

// The exception thrown by start_thread must come back as a returned text and not escape from
// setup_app. Only the start of the text is compared, because what follows the parenthesis depends
// on the system's wording. No icon exists at that point, so the listener is started before the
// tray is built.
TEST_F(SetupTest, AListenerThreadThatCannotStartStopsTheStartWithTheReport) {
  refuse_thread_ = true;
  const auto error = setup();
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->starts_with("SpeechMike : thread d'écoute HID non démarré (")) << *error;
  EXPECT_TRUE(trays_.icons().empty());
}

// The tray's own text comes back unchanged, and the callback that would have filled kept_ has
// received no icon.
TEST_F(SetupTest, ATrayFailureStopsTheStartWithItsText) {
  trays_.fail_next("indicateur indisponible");
  EXPECT_EQ(setup(), "indicateur indisponible");
  EXPECT_FALSE(kept_);
}

TEST_F(SetupTest, MenuItemsDriveTheApplication) {
  ASSERT_EQ(setup(), std::nullopt);

  trays_.choose("sep");  // greyed: nothing happens
  // An id that is not in the menu is ignored in the same way. Both are tried before any valid item
  // because the fake's call lists accumulate over the test.
  trays_.choose("nosuch");
  EXPECT_TRUE(app_.window_calls().empty());
  EXPECT_TRUE(app_.emitted().empty());

  trays_.choose("show");
  // The list is compared whole, so the order counts: the window is shown first and then given the
  // focus.
  EXPECT_EQ(app_.window_calls(), (std::vector<std::string>{"show:main", "focus:main"}));
  EXPECT_TRUE(app_.window_visible("main"));

  trays_.choose("toggle_rec");
  auto toggles = app_.emitted("tray-toggle-recording");
  ASSERT_EQ(toggles.size(), 1u);
  EXPECT_EQ(toggles[0].target, "main");  // the other pages never see it
  EXPECT_EQ(toggles[0].payload_json, "null");

  // An empty status means that nobody asked to exit, which is different from the status 0 that
  // "quit" sets.
  EXPECT_FALSE(app_.exit_status());
  trays_.choose("quit");
  EXPECT_EQ(app_.exit_status(), 0);
}

TEST_F(SetupTest, WithoutMainTheTrayNeitherTogglesNorShows) {
  ASSERT_EQ(setup(), std::nullopt);
  // The windows are replaced after setup, so the menu handlers must look for "main" when an item
  // is chosen and not hold on to what they found at start.
  app_.set_windows({"overlay", "ambient-widget"});
  trays_.choose("toggle_rec");
  EXPECT_TRUE(app_.emitted().empty());
  trays_.choose("show");
  EXPECT_FALSE(app_.window_visible("main"));
}

// One press of the button yields a Down and an Up. Reacting to both would show the window twice,
// so the exact call list after the last click holds a single show and focus.
TEST_F(SetupTest, OnlyTheReleaseOfALeftClickShowsMain) {
  ASSERT_EQ(setup(), std::nullopt);
  for (auto click : {platform::TrayClick{TrayButton::Left, TrayButtonState::Down},
                     platform::TrayClick{TrayButton::Right, TrayButtonState::Up},
                     platform::TrayClick{TrayButton::Middle, TrayButtonState::Up}}) {
    trays_.click(click);
  }
  EXPECT_TRUE(app_.window_calls().empty());
  trays_.click({TrayButton::Left, TrayButtonState::Up});
  EXPECT_EQ(app_.window_calls(), (std::vector<std::string>{"show:main", "focus:main"}));
  EXPECT_EQ(trays_.icons().front().spec.click_item_id, "show");
}

TEST(HideOnClose, RefusesEveryCloseAndHidesTheWindow) {
  fake::FakeAppHandle app;
  for (const char* label : {"main", "overlay", "ambient-widget"}) {
    app.show_window(label);
    // A new event for each window, since close_prevented left set by the previous pass would hide
    // a failure in this one.
    shell::WindowEvent event{shell::WindowEvent::Kind::CloseRequested};
    hide_on_close(app, label, event);
    EXPECT_TRUE(event.close_prevented) << label;
    EXPECT_FALSE(app.window_visible(label)) << label;
  }
  // Closing the windows, "main" included, does not end the application; it only hides them.
  EXPECT_FALSE(app.exit_status());
}

TEST(SoundStates, DuckingLeavesTheOutputAloneWhileTheCaptureRecordsTheComputersSound) {
  fake::FakeAppHandle app;
  auto output = std::make_shared<fake::FakeOutputVolume>();
  output->add_sink("speakers", {{39322, 39322}, false});
  auto computer = std::make_shared<fake::FakeSystemSound>();
  ASSERT_TRUE(manage_sound_states(app.states(),
                                  SoundFacilities{output, fake::FakeAudioInput::with_default_microphone(), computer}));
  // A second registration on the same application is expected to report false.
  EXPECT_FALSE(manage_sound_states(app.states(), SoundFacilities{output, nullptr, computer}));
  // Reads the sink again at each call, so every check sees the current state and not a copy taken
  // at the start.
  const auto muted = [&] { return output->sink("speakers")->muted; };

  ASSERT_EQ(testing::call(app, "start_native_capture", R"({"captureSystemAudio":true})"), "resolve null");
  // Ducking is only asked for once the recording is known to be under way.
  ASSERT_TRUE(computer->wait_until_recording(true));
  EXPECT_EQ(testing::call(app, "apply_system_audio_ducking", R"({"mode":"mute"})"), "resolve null");
  // The command resolves as usual although it does nothing: the page gets no error, and the empty
  // call list shows that the volume was not even touched briefly.
  EXPECT_FALSE(muted());
  EXPECT_TRUE(output->calls().empty());

  // The recording failed for good: the teleconsultation goes on with the microphone alone.
  ASSERT_TRUE(computer->fail({platform::SystemSoundFailure::unavailable, "Connection terminated"}));
  // The warning is the sign that the failure has been dealt with; from then on the same command
  // does mute.
  ASSERT_TRUE(app.wait_for("native-audio-warning", 1, 5000));
  EXPECT_EQ(testing::call(app, "apply_system_audio_ducking", R"({"mode":"mute"})"), "resolve null");
  EXPECT_TRUE(muted());
  EXPECT_EQ(testing::call(app, "restore_system_audio", "{}"), "resolve null");

  // A dictation's capture, microphone only.
  ASSERT_EQ(testing::call(app, "start_native_capture", R"({"captureSystemAudio":false})"), "resolve null");
  EXPECT_EQ(testing::call(app, "apply_system_audio_ducking", R"({"mode":"mute"})"), "resolve null");
  EXPECT_TRUE(muted());
  EXPECT_EQ(testing::call(app, "restore_system_audio", "{}"), "resolve null");
  EXPECT_EQ(testing::call(app, "stop_native_capture", "{}"), "resolve null");
  // The earlier restore undid the mute; stopping the capture does not bring it back.
  EXPECT_FALSE(muted());
}

TEST(StartOptions, OnlyAutomationIsRecognised) {
  char prog[] = "vantrel-orvane", automation[] = "--automation", other[] = "--other";
  char* with[] = {prog, other, automation};
  char* without[] = {prog, other};
  // The option is found at the last position, after one that is not recognised, so an unknown
  // argument neither fails nor ends the parsing.
  EXPECT_TRUE(parse_start_options(3, with).automation);
  EXPECT_FALSE(parse_start_options(2, without).automation);
}

}  // namespace
}  // namespace vantrel_orvane_lib
