// The HID listener on the fake HID facility and its virtual clock: each test scripts devices,
// runs the listener on the test's thread until a virtual time, then reads what it published.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/fake/fake_app_handle.hpp"
#include "platform/fake/fake_hid.hpp"
#include "speechmike/listener.hpp"
#include "speechmike/speechmike.hpp"

namespace vantrel_orvane_lib::speechmike {
namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

// The complete buffer as passed to the write: a leading 0x00, then nine report bytes. Queued
// reports get the same leading zero, as `QueuedReportsFollowTheNextSetEventMode` shows.
const Bytes kSetEventMode = {0x00, 0x0D, 0, 0, 0, 0, 0, 0, 0, 0};

// `switches_to` is the product id the fake device takes on after a mode write. Left empty, the
// device keeps its id whatever is written, which is how the tests model one stuck in browser mode.
fake::FakeHidModel speechmike(std::uint16_t product_id, std::vector<fake::FakeHidCollection> collections,
                              std::optional<std::uint16_t> switches_to = std::nullopt) {
  return {0x0911, product_id, "SpeechMike", std::move(collections), switches_to};
}

fake::FakeHidModel premium(const std::string& prefix = "/dev/hidraw") {
  return speechmike(0x0C1C, {{prefix + "0", 0xFFA0, 1}});
}

// One listener's world: the fake devices on a virtual clock, the application and the records.
struct Rig {
  // Runs the listener on this thread until the virtual clock reaches `until`.
  void run_until(milliseconds until) {
    // The receiver is moved into the listener, so a rig can be run once. Reports meant for the run
    // have to be sent, and devices scripted, before this call.
    speechmike_listener(app, connection, diagnostics, std::move(receiver),
                        env([clock = clock, until] { return clock->now() >= until; }));
  }

  // Joins the listener to the fakes. Its sleeps advance the virtual clock instead of waiting, so
  // seconds of scripted time pass at once. The stop condition is a parameter because the threaded
  // test ends on a flag and not on a time.
  ListenerEnv env(std::function<bool()> stop) {
    ListenerEnv e;
    e.hid = hid;
    e.sleep = [clock = clock](milliseconds span) { clock->sleep_for(span); };
    e.stop = std::move(stop);
    return e;
  }

  std::vector<Json> connections() const {
    std::vector<Json> out;
    for (const auto& e : app.emitted("speechmike-connection")) out.push_back(Json::parse(e.payload_json));
    return out;
  }
  // Lists the statuses in order of emission, so comparing the whole vector checks the number of
  // events as well as their sequence.
  std::vector<std::string> statuses() const {
    std::vector<std::string> out;
    for (const auto& c : connections()) out.push_back(c["status"]);
    return out;
  }
  std::vector<Json> inputs() const {
    std::vector<Json> out;
    for (const auto& e : app.emitted("speechmike-input")) out.push_back(Json::parse(e.payload_json)["data"]);
    return out;
  }
  // Returns a copy taken under the lock, as `diag()` does, so a test may read the record while the
  // listener runs on another thread.
  SpeechMikeConnection status() {
    std::lock_guard lock(connection->mutex);
    return connection->value;
  }
  SpeechMikeDiagnostics diag() {
    std::lock_guard lock(diagnostics->mutex);
    return diagnostics->value;
  }
  std::vector<Bytes> writes_to(const std::string& path) const {
    std::vector<Bytes> out;
    for (const auto& w : hid->writes())
      if (w.path == path) out.push_back(w.bytes);
    return out;
  }

  // Declaration order matters from here on: `hid` is built from `clock`, and `sender` and
  // `receiver` refer into `channel`, so each must come after what it uses.
  std::shared_ptr<fake::VirtualHidClock> clock = std::make_shared<fake::VirtualHidClock>();
  std::shared_ptr<fake::FakeHid> hid = std::make_shared<fake::FakeHid>(clock);
  fake::FakeAppHandle app;
  SharedConnection connection = std::make_shared<Locked<SpeechMikeConnection>>();
  SharedDiagnostics diagnostics = std::make_shared<Locked<SpeechMikeDiagnostics>>();
  std::pair<CommandChannel::Sender, CommandChannel::Receiver> channel = CommandChannel::open();
  CommandChannel::Sender& sender = channel.first;
  CommandChannel::Receiver& receiver = channel.second;
};

// The product is decided first: an unknown one is `WrongMode` even with the vendor collection
// 0xFFA0/1. For a known product, 0xFFA0/1 and 0/0 are usable, and both numbers have to match, so
// 0/1 and 0xFFA0/2 are secondary.
TEST(SpeechMikeClassification, Table) {
  struct Case {
    std::uint16_t product, page, usage;
    CollectionClass expected;
  };
  const Case cases[] = {
      {0x0C1C, 0xFFA0, 1, CollectionClass::Ok},
      {0x0C1D, 0, 0, CollectionClass::Ok},
      {0x0FA0, 0xFFA0, 1, CollectionClass::Ok},
      {0x0C1E, 0xFFA0, 2, CollectionClass::SecondaryCollection},
      {0x0C1C, 1, 5, CollectionClass::SecondaryCollection},
      {0x0C1C, 0, 1, CollectionClass::SecondaryCollection},
      {0x0C1F, 0xFFA0, 1, CollectionClass::WrongMode},
      {0x0000, 0, 0, CollectionClass::WrongMode},
  };
  for (const auto& c : cases)
    EXPECT_EQ(classify_collection(c.product, c.page, c.usage), c.expected) << std::hex << c.product << "/" << c.page;
  EXPECT_EQ(collection_reason(CollectionClass::Ok), "Compatible (collection HID vendeur)");
}

// Ids are padded to four lowercase digits and report bytes to two, so 0x0a reads "0a" and not "a".
// An empty report gives empty text.
TEST(SpeechMikeTexts, HexSourceAndPayload) {
  EXPECT_EQ(hex_id(0x0911), "0x0911");
  EXPECT_EQ(hex_id(0xFFA0), "0xffa0");
  EXPECT_EQ(report_source(0xFFA0, 1), "0xffa0/1");
  EXPECT_EQ(report_hex(Bytes{0x80, 0x0a, 0xff}), "80 0a ff");
  EXPECT_EQ(report_hex(Bytes{}), "");
  EXPECT_EQ(input_payload(Bytes{0, 255, 12}), R"j({"data":[0,255,12]})j");
}

TEST(SpeechMikeListener, NoDevicePublishesNoneWithoutEmittingAndScansEverySecond) {
  Rig r;
  r.hid->plug("keyboard", {0x046D, 0xC31C, "Keyboard", {{"/dev/hidraw9", 1, 6}}, std::nullopt});
  // The end lies midway between the scan at 5 s and the one due at 6 s, so the expected count of
  // six does not depend on what happens exactly at a boundary.
  r.run_until(milliseconds(5500));
  // "none" is what the record starts with: publishing it again is no change.
  EXPECT_TRUE(r.statuses().empty());
  EXPECT_EQ(r.diag().status, "none");
  EXPECT_EQ(r.status(), default_connection());
  EXPECT_EQ(r.hid->enumerations(), 6u);   // at 0, 1, 2, 3, 4 and 5 s
  EXPECT_TRUE(r.diag().devices.empty());  // other vendors appear nowhere
  EXPECT_EQ(r.hid->opens("/dev/hidraw9"), 0u);
}

TEST(SpeechMikeListener, PhilipsWithoutUsableCollectionIsWrongMode) {
  struct Case {
    const char* name;
    fake::FakeHidModel model;
  };
  // Two ways to end up with nothing to open: a product that is not known, and a known product that
  // exposes just secondary collections.
  const Case cases[] = {
      {"keyboard mode", speechmike(0x0C1F, {{"/dev/hidraw0", 1, 6}})},
      {"secondary only", speechmike(0x0C1C, {{"/dev/hidraw0", 1, 5}, {"/dev/hidraw1", 0xFFA0, 2}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.hid->plug("mike", c.model);
    // Long enough for several scans. They all find the same situation, so one event is expected.
    r.run_until(milliseconds(3500));
    ASSERT_EQ(r.connections().size(), 1u);
    // The ids stay 0 and the model null although a device is present: the message alone tells the
    // user about it. The "permission" record, by contrast, names the device.
    EXPECT_EQ(to_json_text(r.connections()[0]),
              to_json_text(Json{{"connected", false},
                                {"status", "wrong-mode"},
                                {"vendorId", 0},
                                {"productId", 0},
                                {"model", nullptr},
                                {"message",
                                 "Un dictaphone Philips est branché mais dans un mode non géré (clavier ?). "
                                 "Passez-le en mode « Event / HID » via Philips SpeechControl / Device "
                                 "Control Center, puis rebranchez-le."}}));
    const auto d = r.diag();
    EXPECT_EQ(d.status, "wrong-mode");
    // Diagnostics hold one entry per collection, not per device, so the second case lists two.
    ASSERT_EQ(d.devices.size(), c.model.collections.size());
    EXPECT_EQ(d.devices[0].product, "SpeechMike");
    EXPECT_FALSE(d.devices[0].supported);
    EXPECT_TRUE(r.hid->open_attempts("/dev/hidraw0").empty());
  }
}

TEST(SpeechMikeListener, VendorCollectionIsMainWhateverTheOrderAndTheOtherIsAlsoRead) {
  Rig r;
  // The collection at 0/0 comes first on purpose: taking the first usable one as main would open
  // `/dev/hidraw0` there, and the vendor collection must win.
  r.hid->plug("mike", speechmike(0x0C1C, {{"/dev/hidraw0", 0, 0}, {"/dev/hidraw1", 0xFFA0, 1}}));
  r.hid->report("/dev/hidraw0", {0x80, 0, 0, 0, 0, 0, 0, 0, 1}, milliseconds(100));
  r.run_until(milliseconds(500));
  const auto d = r.diag();
  ASSERT_TRUE(d.opened);
  EXPECT_EQ(d.opened->path, "/dev/hidraw1");
  ASSERT_EQ(d.listening.size(), 2u);
  // The main collection heads the listening list, and the others follow.
  EXPECT_EQ(d.listening[0], *d.opened);
  EXPECT_EQ(d.listening[1].path, "/dev/hidraw0");
  // The report arrived on the secondary collection, so the source names that one and not the main
  // one.
  EXPECT_EQ(d.last_report_source, "0x0000/0");
  EXPECT_EQ(d.reports_received, 1u);
  // The mode write goes to the main collection only.
  EXPECT_EQ(r.writes_to("/dev/hidraw1"), std::vector<Bytes>{kSetEventMode});
  EXPECT_TRUE(r.writes_to("/dev/hidraw0").empty());
}

TEST(SpeechMikeListener, ConnectedPublishesTheRecordAndForwardsReportsWhole) {
  Rig r;
  r.hid->plug("mike", premium());
  Bytes full(64);
  // Gives the values 0, 4, 8 up to 252, all different, so a cut, shifted or repeated byte would
  // show in the hex text compared below.
  for (std::size_t i = 0; i < full.size(); ++i) full[i] = static_cast<std::uint8_t>(i * 4);
  r.hid->report("/dev/hidraw0", {0x80, 0, 0, 0, 0, 0, 0, 0, 1}, milliseconds(50));
  r.hid->report("/dev/hidraw0", full, milliseconds(80));
  r.run_until(milliseconds(400));
  ASSERT_EQ(r.connections().size(), 1u);
  EXPECT_EQ(to_json_text(r.connections()[0]),
            R"j({"connected":true,"status":"connected","vendorId":2321,"productId":3100,)j"
            R"j("model":"SpeechMike III / Premium (filaire)","message":null})j");
  const auto in = r.inputs();
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0], Json::parse("[128,0,0,0,0,0,0,0,1]"));
  EXPECT_EQ(in[1].size(), 64u);
  const auto d = r.diag();
  EXPECT_EQ(d.status, "connected");
  EXPECT_EQ(d.reports_received, 2u);
  // The hex text covers all 64 bytes and belongs to the later of the two reports.
  EXPECT_EQ(d.last_report_hex, report_hex(full));
  EXPECT_EQ(d.last_switch, "SET_EVENT_MODE→HID à la connexion (10 octets)");
}

TEST(SpeechMikeListener, OpenFailurePublishesPermissionEveryTwoSecondsWithoutEmittingTwice) {
  Rig r;
  r.hid->plug("mike", premium());
  r.hid->fail(fake::HidOp::Open, "/dev/hidraw0", "Permission denied");
  // Attempts fall at 0, 2, 4 and 6 s, and the next would come at 8 s. The three repeats publish an
  // identical record, hence the single event.
  r.run_until(milliseconds(7000));
  EXPECT_EQ(r.statuses(), std::vector<std::string>{"permission"});
  const auto s = r.status();
  EXPECT_FALSE(s.connected);
  // The ids and model are filled in although `connected` is false, since the device was recognised
  // and merely could not be opened.
  EXPECT_EQ(s.vendor_id, 0x0911);
  EXPECT_EQ(s.product_id, 0x0C1C);
  EXPECT_EQ(s.model, "SpeechMike III / Premium (filaire)");
  EXPECT_EQ(s.message,
            "Dictaphone détecté mais impossible à ouvrir. Sous Linux, installez la règle udev "
            "70-vantrel-orvane-speechmike.rules fournie avec Vantrel Orvane, puis rebranchez-le.");
  EXPECT_EQ(r.hid->open_attempts("/dev/hidraw0"),
            (std::vector<milliseconds>{milliseconds(0), milliseconds(2000), milliseconds(4000), milliseconds(6000)}));
}

TEST(SpeechMikeListener, BrowserModeDeviceThatNeverSwitchesGetsThreeSwitchesThenConnectsInBrowserMode) {
  Rig r;
  r.hid->plug("mike", speechmike(0x0FA0, {{"/dev/hidraw0", 0xFFA0, 1}}));
  r.run_until(milliseconds(8000));
  const auto writes = r.hid->writes();
  // With the switches at 0, 2 and 4 s, the fourth write belongs to the connection that accepts
  // browser mode. The bytes are the same in both uses, so only count and timing tell them apart.
  ASSERT_EQ(writes.size(), 4u);
  for (const auto& w : writes) EXPECT_EQ(w.bytes, kSetEventMode);
  // Three switches 2 s apart, then the write of the connection.
  EXPECT_EQ(writes[1].at - writes[0].at, milliseconds(2000));
  EXPECT_EQ(writes[2].at - writes[1].at, milliseconds(2000));
  // One context at the start and a new one after each of the three switches.
  EXPECT_EQ(r.hid->contexts_created(), 4u);
  // Nothing is published while the switches are being tried, so the user sees a single change,
  // directly to the final status.
  EXPECT_EQ(r.statuses(), std::vector<std::string>{"connected-browser"});
  const auto s = r.status();
  EXPECT_TRUE(s.connected);
  EXPECT_EQ(s.model, "SpeechMike (mode Navigateur/Gamepad)");
  EXPECT_TRUE(s.message && s.message->starts_with("Dictaphone en mode Navigateur"));
  EXPECT_EQ(r.diag().last_switch, "SET_EVENT_MODE→HID à la connexion (10 octets)");
}

TEST(SpeechMikeListener, SwitchedDeviceResetsTheCounterOnceOpenedUnderItsNewId) {
  Rig r;
  // Switches after the first write; later unplugged and replugged in browser mode that never
  // switches: with the counter back at 0 it gets three new attempts.
  r.hid->plug("mike", speechmike(0x0FA0, {{"/dev/hidraw0", 0xFFA0, 1}}, 0x0C1C));
  r.hid->unplug("mike", milliseconds(3000));
  r.hid->plug("mike", speechmike(0x0FA0, {{"/dev/hidraw0", 0xFFA0, 1}}), milliseconds(5000));
  r.run_until(milliseconds(14000));
  // The first status is plain "connected" because the device is opened under its new id 0x0C1C.
  // The replugged one stays at 0x0FA0 and ends in browser mode.
  EXPECT_EQ(r.statuses(), (std::vector<std::string>{"connected", "none", "connected-browser"}));
  std::size_t switch_texts = 0;
  for (const auto& w : r.hid->writes()) switch_texts += w.bytes == kSetEventMode;
  // First plug: one switch, then the write of the connection. Second plug: three switches, then
  // the write of the connection. Without the reset, two switches would be left for the second
  // plug, giving five writes instead of six.
  EXPECT_EQ(switch_texts, 1u + 1u + 3u + 1u);
}

// Unplugging alone does not reset the counter; that takes an opening under a non-browser id. The
// device plugged again at 9 s therefore connects at once.
TEST(SpeechMikeListener, NoNewSwitchWhileTheCounterStandsAtThree) {
  Rig r;
  r.hid->plug("mike", speechmike(0x0FA0, {{"/dev/hidraw0", 0xFFA0, 1}}));
  r.hid->unplug("mike", milliseconds(7000));
  r.hid->plug("mike", speechmike(0x0FA0, {{"/dev/hidraw0", 0xFFA0, 1}}), milliseconds(9000));
  r.run_until(milliseconds(12000));
  EXPECT_EQ(r.statuses(), (std::vector<std::string>{"connected-browser", "none", "connected-browser"}));
  // Three switches and one connection write for the first plug, then a connection write alone for
  // the second.
  EXPECT_EQ(r.hid->writes().size(), 3u + 1u + 1u);
}

// Both devices share vendor, product, page and usage, so the path is all that distinguishes their
// collections. Matching on the ids alone would drop the second.
TEST(SpeechMikeListener, TwoDevicesOfOneModelAreBothRead) {
  Rig r;
  r.hid->plug("first", speechmike(0x0C1C, {{"/dev/hidraw0", 0xFFA0, 1}}));
  r.hid->plug("second", speechmike(0x0C1C, {{"/dev/hidraw3", 0xFFA0, 1}}));
  r.hid->report("/dev/hidraw3", {0x80, 1}, milliseconds(100));
  r.run_until(milliseconds(300));
  const auto d = r.diag();
  ASSERT_EQ(d.listening.size(), 2u);
  EXPECT_EQ(d.listening[0].path, "/dev/hidraw0");
  EXPECT_EQ(d.listening[1].path, "/dev/hidraw3");
  EXPECT_EQ(r.inputs(), std::vector<Json>{Json::parse("[128,1]")});
}

TEST(SpeechMikeListener, SecondaryFailuresKeepTheConnection) {
  Rig r;
  r.hid->plug("mike",
              speechmike(0x0C1C, {{"/dev/hidraw0", 0xFFA0, 1}, {"/dev/hidraw1", 0, 0}, {"/dev/hidraw2", 1, 5}}));
  // The three collections behave differently: `/dev/hidraw0` works, `/dev/hidraw1` opens but fails
  // on reading, and `/dev/hidraw2` cannot be opened.
  r.hid->fail(fake::HidOp::Open, "/dev/hidraw2", "busy");
  r.hid->fail(fake::HidOp::Read, "/dev/hidraw1", "pedal gone");
  r.hid->report("/dev/hidraw0", {0x80, 2}, milliseconds(500));
  r.run_until(milliseconds(1000));
  EXPECT_EQ(r.statuses(), std::vector<std::string>{"connected"});
  // The collection that never opened is missing from the list, while the one whose reads fail is
  // still counted in it.
  EXPECT_EQ(r.diag().listening.size(), 2u);
  EXPECT_EQ(r.inputs().size(), 1u);
  // A single opening of the main collection shows that the failures beside it caused no
  // reconnection; the report at 500 ms still came through.
  EXPECT_EQ(r.hid->opens("/dev/hidraw0"), 1u);
}

TEST(SpeechMikeListener, UnplugPublishesTheDefaultRecordAndKeepsTheCounters) {
  Rig r;
  r.hid->plug("mike", premium());
  r.hid->report("/dev/hidraw0", {0x80, 0, 0, 0, 0, 0, 0, 0, 1}, milliseconds(100));
  r.hid->unplug("mike", milliseconds(500));
  r.run_until(milliseconds(2500));
  EXPECT_EQ(r.statuses(), (std::vector<std::string>{"connected", "none"}));
  EXPECT_EQ(to_json_text(r.connections()[1]), to_json_text(Json(default_connection())));
  const auto d = r.diag();
  // What describes the present connection is cleared, while the report count, the last report and
  // the last switch text survive for later diagnosis.
  EXPECT_FALSE(d.opened);
  EXPECT_TRUE(d.listening.empty());
  EXPECT_EQ(d.reports_received, 1u);
  EXPECT_EQ(d.last_report_hex, "80 00 00 00 00 00 00 00 01");
  EXPECT_TRUE(d.last_switch);
  // Every handle must be closed after the unplug, or repeated plugging would pile them up.
  EXPECT_EQ(r.hid->open_handles(), 0u);
}

// Opening succeeds and reading fails, so without a pause the listener would loop through open and
// fail. Attempts at least 1 s apart within 5.5 s fit at most six times, from 0 to 5 s; the exact
// number is left open.
TEST(SpeechMikeListener, ADeviceWhoseReadsAlwaysFailIsReopenedAtMostOnceASecond) {
  Rig r;
  r.hid->plug("mike", premium());
  r.hid->fail(fake::HidOp::Read, "/dev/hidraw0", "I/O error");
  r.run_until(milliseconds(5500));
  const auto times = r.hid->open_attempts("/dev/hidraw0");
  ASSERT_GE(times.size(), 2u);
  EXPECT_LE(times.size(), 6u);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], milliseconds(1000));
}

TEST(SpeechMikeListener, QueuedReportsFollowTheNextSetEventMode) {
  Rig r;
  // Both reports are queued before any device exists, so the scans without a device must leave the
  // queue untouched.
  ASSERT_TRUE(r.sender.send({0x02, 0, 0, 0, 0, 0, 0x0C, 0, 0}));
  ASSERT_TRUE(r.sender.send({}));
  // Plugged between two scans, the device is found by the one at 2 s, which the run still covers.
  r.hid->plug("mike", premium(), milliseconds(1500));
  r.run_until(milliseconds(2500));
  // The mode write comes first, then the reports in the order sent. Each gets a leading 0x00, so
  // the empty report is written as that single byte.
  EXPECT_EQ(r.writes_to("/dev/hidraw0"),
            (std::vector<Bytes>{kSetEventMode, {0x00, 0x02, 0, 0, 0, 0, 0, 0x0C, 0, 0}, {0x00}}));
}

TEST(SpeechMikeListener, FailuresOfTheLibraryAreRetried) {
  Rig r;
  r.hid->plug("mike", premium());
  // The library start fails twice, the enumeration once and the write once; each must be survived
  // for the connection to come about.
  r.hid->fail(fake::HidOp::Init, "", "no hidraw", 2);
  r.hid->fail(fake::HidOp::Enumerate, "", "udev gone", 1);
  r.hid->fail(fake::HidOp::Write, "/dev/hidraw0", "stall", 1);
  r.run_until(milliseconds(6000));
  // Counts successful creations only: the two failed starts are not included, and the failed
  // enumeration does not cause a new context.
  EXPECT_EQ(r.hid->contexts_created(), 1u);
  EXPECT_EQ(r.statuses(), std::vector<std::string>{"connected"});
  // A failed mode write does not prevent the connection. Its error is kept in the diagnostics, and
  // the text still standing at the end shows that no later write replaced it.
  EXPECT_EQ(r.diag().last_switch, "SET_EVENT_MODE→HID (connexion) ÉCHOUÉ (stall)");
}

TEST(SpeechMikeListener, ARecreatedContextThatFailsKeepsTheOldOne) {
  Rig r;
  r.hid->plug("mike", speechmike(0x0FA0, {{"/dev/hidraw0", 0xFFA0, 1}}));
  // The failure is armed from 1 ms on, so the first context at time 0 is created normally and the
  // failure hits the first re-creation.
  r.hid->fail(fake::HidOp::Init, "", "no memory", 1, milliseconds(1));
  r.hid->fail(fake::HidOp::Write, "/dev/hidraw0", "pipe", 1);
  r.run_until(milliseconds(7000));
  // The failed re-creation still counts as an attempt; the old context sees the device again.
  EXPECT_EQ(r.hid->contexts_created(), 3u);
  // The failed write still uses up one of the three attempts, so two switches and the connection
  // write are recorded.
  EXPECT_EQ(r.hid->writes().size(), 2u + 1u);  // the first switch write failed
  EXPECT_EQ(r.statuses(), std::vector<std::string>{"connected-browser"});
}

TEST(SpeechMikeListener, RecordsAndCommandsAcrossThreads) {
  // The listener on a thread of its own while commands queue and read the records: run under
  // the thread sanitizer.
  Rig r;
  r.hid->plug("mike", premium());
  // The reports fall between 100 and 590 ms of virtual time, well before the unplug at 2 s, so all
  // fifty can be delivered.
  for (int i = 0; i < 50; ++i)
    r.hid->report("/dev/hidraw0", {0x80, static_cast<std::uint8_t>(i)}, milliseconds(100 + 10 * i));
  r.hid->unplug("mike", milliseconds(2000));
  r.hid->plug("mike", premium(), milliseconds(2500));
  // Atomic because this thread sets it while the listener's thread polls it.
  std::atomic<bool> stop{false};
  // The environment is built during capture, on this thread, before the listener starts. `stop`
  // and the rig are captured by reference, so both must outlive the join below.
  std::thread listener([&r, &stop, env = r.env([&stop] { return stop.load(); })] {
    speechmike_listener(r.app, r.connection, r.diagnostics, std::move(r.receiver), env);
  });
  for (int i = 0; i < 200; ++i) {
    r.sender.send({0x02, static_cast<std::uint8_t>(i)});
    (void)to_json_text(Json(r.status()));
    (void)to_json_text(Json(r.diag()));
    std::this_thread::yield();
  }
  // Connected, unplugged, connected again.
  const bool all = r.app.wait_for("speechmike-input", 50, 10000) && r.app.wait_for("speechmike-connection", 3, 10000);
  // The result of the waits is kept and checked after the join. A fatal assertion before it would
  // leave the test with the thread still joinable, and destroying such a `std::thread` ends the
  // process.
  stop = true;
  listener.join();
  EXPECT_TRUE(all);
  EXPECT_EQ(r.inputs().size(), 50u);
  EXPECT_EQ(r.statuses(), (std::vector<std::string>{"connected", "none", "connected"}));
}

}  // namespace
}  // namespace vantrel_orvane_lib::speechmike
