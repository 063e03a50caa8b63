// The SpeechMike records, their publication rule and the four commands through the dispatch.
#include <gtest/gtest.h>

#include <system_error>

#include "platform/fake/fake_app_handle.hpp"
#include "platform/fake/fake_hid.hpp"
#include "speechmike/speechmike.hpp"
#include "support/call.hpp"

namespace vantrel_orvane_lib::speechmike {
namespace {

using testing::call;

// Builds a record whose `connected` flag follows from the status text: "connected" gives true,
// anything else false. The braces evaluate their elements left to right, so the comparison reads
// `status` before the next element moves it away; swapping the two would compare a moved-from
// string.
SpeechMikeConnection record(std::string status, std::uint16_t product, std::optional<std::string> message) {
  return {status == "connected",          std::move(status), 0x0911, product,
          speechmike_model_name(product), std::move(message)};
}

// The steps form one sequence: each record is compared with the one the previous step stored, so
// inserting or reordering rows changes which ones emit.
TEST(SpeechMikeRecords, ConnectionChangesEmitOnlyOnStatusProductOrMessage) {
  struct Step {
    SpeechMikeConnection next;
    bool emits;
  };
  const Step steps[] = {
      {default_connection(), false},  // the initial record again
      {record("permission", 0x0C1C, "m"), true},
      {record("permission", 0x0C1C, "m"), false},
      {record("connected", 0x0C1C, std::nullopt), true},
      {record("connected", 0x0C1D, std::nullopt), true},  // same status, another product
      {record("connected", 0x0C1D, "added"), true},
      {record("connected", 0x0C1D, "changed"), true},
      {record("connected", 0x0C1D, std::nullopt), true},                     // removed
      {{false, "connected", 1, 0x0C1D, std::nullopt, std::nullopt}, false},  // connected, vendor, model alone
  };
  fake::FakeAppHandle app;
  Locked<SpeechMikeConnection> connection;
  Locked<SpeechMikeDiagnostics> diagnostics;
  // Events accumulate in the fake application, so this holds the total before the step, and the
  // difference is what the step itself added.
  std::size_t emitted = 0;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    set_connection(app, connection, diagnostics, steps[i].next);
    const auto events = app.emitted("speechmike-connection");
    EXPECT_EQ(events.size() - emitted, steps[i].emits ? 1u : 0u) << "step " << i;
    if (events.size() > emitted) {
      EXPECT_EQ(events.back().payload_json, to_json_text(Json(steps[i].next)));
    }
    emitted = events.size();
    EXPECT_EQ(connection.value, steps[i].next);  // stored in any case
    // The status is copied without an event too. In step 0 nothing is emitted, yet the diagnostics
    // go from their initial empty status to "none".
    EXPECT_EQ(diagnostics.value.status, steps[i].next.status);
  }
}

// An unknown product gives no name at all rather than an empty or generic one, even when its id
// directly follows known ones, as 0x0C1F does.
TEST(SpeechMikeRecords, ModelNames) {
  EXPECT_EQ(speechmike_model_name(0x0C1C), "SpeechMike III / Premium (filaire)");
  EXPECT_EQ(speechmike_model_name(0x0C1D), "SpeechMike Premium Air");
  EXPECT_EQ(speechmike_model_name(0x0C1E), "SpeechOne / SpeechMike Ambient");
  EXPECT_EQ(speechmike_model_name(0x0FA0), "SpeechMike (mode Navigateur/Gamepad)");
  EXPECT_EQ(speechmike_model_name(0x0C1F), std::nullopt);
}

// The commands look their state up in the application, so the constructor registers it before a
// test body runs. `state()` returns the managed instance itself, so what a test writes there is
// what the next command reads.
class SpeechMikeCommands : public ::testing::Test {
 protected:
  SpeechMikeCommands() { app_.states().manage<SpeechMikeState>(); }
  SpeechMikeState& state() { return *app_.states().get<SpeechMikeState>(); }
  fake::FakeAppHandle app_;
};

// The answers are compared as text, which fixes the key order and requires absent values to appear
// as null rather than be left out. The two statuses start differently: "none" in the connection,
// empty in the diagnostics.
TEST_F(SpeechMikeCommands, InitialRecordsAsGoldenJson) {
  EXPECT_EQ(call(app_, "speechmike_get_status", "{}"),
            R"j(resolve {"connected":false,"status":"none","vendorId":0,"productId":0,"model":null,"message":null})j");
  EXPECT_EQ(call(app_, "speechmike_get_diagnostics", "{}"),
            R"j(resolve {"status":"","devices":[],"opened":null,"listening":[],"reportsReceived":0,)j"
            R"j("lastReportHex":null,"lastReportSource":null,"lastSwitch":null})j");
}

TEST_F(SpeechMikeCommands, DiagnosticsOfAConnectedDevice) {
  {
    // Written without taking the lock, which works because this test starts no listener that could
    // touch the record at the same time.
    auto& d = state().diagnostics->value;
    d.status = "connected";
    // The byte 0xFF cannot occur in UTF-8. A device name holding it must not make the command
    // fail: the answer is expected to carry the replacement character in its place.
    d.devices = {{0x0911, 0x0C1C, 0xFFA0, 1, std::string("Speech\xff"), true, "Compatible (collection HID vendeur)"}};
    d.opened = HidDeviceEntry{0x0911, 0x0C1C, 0xFFA0, 1, "/dev/hidraw1"};
    d.listening = {*d.opened, {0x0911, 0x0C1C, 0, 0, "/dev/hidraw0"}};
    d.reports_received = 3;
    d.last_report_hex = "80 00";
    d.last_report_source = "0xffa0/1";
    d.last_switch = "SET_EVENT_MODE→HID à la connexion (10 octets)";
  }
  // Ids are written in decimal: 0x0911 is 2321, 0x0C1C is 3100 and 0xFFA0 is 65440.
  EXPECT_EQ(call(app_, "speechmike_get_diagnostics", "{}"),
            "resolve "
            R"j({"status":"connected","devices":[{"vendorId":2321,"productId":3100,"usagePage":65440,"usage":1,)j"
            R"j("product":"Speech�","supported":true,"reason":"Compatible (collection HID vendeur)"}],)j"
            R"j("opened":{"vendorId":2321,"productId":3100,"usagePage":65440,"usage":1,"path":"/dev/hidraw1"},)j"
            R"j("listening":[{"vendorId":2321,"productId":3100,"usagePage":65440,"usage":1,"path":"/dev/hidraw1"},)j"
            R"j({"vendorId":2321,"productId":3100,"usagePage":0,"usage":0,"path":"/dev/hidraw0"}],)j"
            R"j("reportsReceived":3,"lastReportHex":"80 00","lastReportSource":"0xffa0/1",)j"
            R"j("lastSwitch":"SET_EVENT_MODE→HID à la connexion (10 octets)"})j");
}

TEST_F(SpeechMikeCommands, ReportArgumentsAreCheckedAndQueuedInOrder) {
  auto [sender, receiver] = CommandChannel::open();
  // The state gets a sender while the test keeps the receiver, standing in for the listener that
  // would normally drain the queue.
  state().sender.emplace(sender);
  for (const char* name : {"speechmike_set_led", "speechmike_write_report"}) {
    SCOPED_TRACE(name);
    struct Case {
      const char* body;
      bool ok;
    };
    // The report must be an array of whole numbers from 0 to 255. An empty array passes, while
    // 256, -1 and 1.5 are refused rather than wrapped or rounded.
    const Case cases[] = {
        {R"j({"report":[2,0,0,0,0,0,12,0,0]})j", true},
        {R"j({"report":[]})j", true},
        {R"j({"report":[256]})j", false},
        {R"j({"report":[-1]})j", false},
        {R"j({"report":[1.5]})j", false},
        {R"j({"report":["a"]})j", false},
        {R"j({"report":"02"})j", false},
        {R"j({"report":{"0":2}})j", false},
        {R"j({})j", false},
        {R"j(not json)j", false},
    };
    for (const auto& c : cases) {
      const auto answer = call(app_, name, c.body);
      EXPECT_EQ(answer.starts_with("resolve null"), c.ok) << c.body << " → " << answer;
      if (!c.ok) {
        // A refusal has to mention the argument by name, even when the body is not JSON.
        EXPECT_NE(answer.find("report"), std::string::npos) << answer;
      }
    }
    // The two accepted reports come out in the order sent, then the queue is empty, so none of the
    // eight refused bodies left a partial report. This also leaves the shared channel drained for
    // the second command.
    EXPECT_EQ(receiver.try_receive(), (Report{2, 0, 0, 0, 0, 0, 12, 0, 0}));
    EXPECT_EQ(receiver.try_receive(), Report{});
    EXPECT_EQ(receiver.try_receive(), std::nullopt);
  }
}

TEST_F(SpeechMikeCommands, WithoutListenerOrWithItsChannelClosedReportsAreDropped) {
  EXPECT_EQ(call(app_, "speechmike_set_led", R"j({"report":[2]})j"), "resolve null");
  {
    // The scope ends the receiver's life while the state keeps its sender, which is the situation
    // after a listener has gone. The command still resolves and the report is lost.
    auto [sender, receiver] = CommandChannel::open();
    state().sender.emplace(sender);
  }
  EXPECT_EQ(call(app_, "speechmike_write_report", R"j({"report":[13]})j"), "resolve null");
}

// The report sent here is a valid one, so the rejection can only come from the state that was
// never registered, not from the argument check.
TEST(SpeechMikeCommandsWithoutState, FailWithTheMissingStateError) {
  fake::FakeAppHandle bare;
  EXPECT_TRUE(call(bare, "speechmike_get_status", "{}").starts_with("reject "));
  EXPECT_TRUE(call(bare, "speechmike_set_led", R"j({"report":[]})j").starts_with("reject "));
}

TEST(SpeechMikeStart, StoresTheSenderAndStartsTheThreadOrReportsWhy) {
  auto clock = std::make_shared<fake::VirtualHidClock>();
  struct Case {
    const char* name;
    bool starts;
  };
  for (const Case c : {Case{"started", true}, Case{"refused", false}}) {
    SCOPED_TRACE(c.name);
    fake::FakeAppHandle app;
    // Receives the thread body without running it, so the test sees that a start was requested
    // while no listener runs.
    std::function<void()> kept;
    ListenerEnv env;
    env.hid = std::make_shared<fake::FakeHid>(clock);
    env.start_thread = [&](std::function<void()> body) {
      // Imitates what the `std::thread` constructor throws when the system has no thread to give.
      // The start function must turn it into a returned text instead of letting it escape.
      if (!c.starts) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      kept = std::move(body);
    };
    app.states().manage<SpeechMikeState>(env);
    auto& state = *app.states().get<SpeechMikeState>();
    const auto error = start_speechmike_listener(app, state);
    EXPECT_EQ(error.has_value(), !c.starts);
    EXPECT_EQ(static_cast<bool>(kept), c.starts);
    if (error) {
      // Just the part up to the opening parenthesis is compared, which leaves the detail that
      // follows free to vary.
      EXPECT_TRUE(error->starts_with("SpeechMike : thread d'écoute HID non démarré (")) << *error;
    }
  }
}

}  // namespace
}  // namespace vantrel_orvane_lib::speechmike
