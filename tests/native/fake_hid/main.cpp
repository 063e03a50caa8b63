// The application on the fake HID facility and the real clock, for the desktop tests: no
// virtual HID device can be made on a test machine, and the shipped program never links a fake.
//   ORVANE_FAKE_HID_SCRIPT  the device script (docs/speechmike.md)
//   ORVANE_FAKE_HID_LOG     every write, one line "<ms> <path> <hex bytes>", and each gate opened
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>

#include "fake_hid/script.hpp"
#include "platform/fake/fake_hid.hpp"
#include "startup/lib.hpp"

namespace {

using namespace vantrel_orvane_lib;

std::string hex_of(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char two[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(two, sizeof two, i ? " %02x" : "%02x", bytes[i]);
    out += two;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  prepare_process();
  auto hid = std::make_shared<fake::FakeHid>(std::make_shared<fake::RealHidClock>());
  // One line per write, "<ms> <path> <hex>", and "<ms> gate <file>" when a gate opens.
  std::function<void(const std::string&)> log_line;
  if (const char* path = std::getenv("ORVANE_FAKE_HID_LOG"); path && *path) {
    auto log = std::make_shared<std::ofstream>(path, std::ios::app);
    auto mutex = std::make_shared<std::mutex>();
    log_line = [log, mutex](const std::string& line) {
      std::lock_guard lock(*mutex);
      *log << line << std::endl;
    };
    hid->on_write([log_line](const fake::FakeHid::Write& w) {
      log_line(std::to_string(w.at.count()) + ' ' + w.path + ' ' + hex_of(w.bytes));
    });
  }
  if (const char* path = std::getenv("ORVANE_FAKE_HID_SCRIPT"); path && *path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    if (!file) {
      std::cerr << "vantrel-orvane-fake-hid: script illisible: " << path << "\n";
      return 2;
    }
    auto on_gate = [log_line](const std::string& gate, std::chrono::milliseconds at) {
      if (log_line) log_line(std::to_string(at.count()) + " gate " + gate);
    };
    if (auto loaded = testing::load_fake_hid_script(text.str(), hid, on_gate); !loaded) {
      std::cerr << "vantrel-orvane-fake-hid: " << loaded.error().text << "\n";
      return 2;
    }
  }
  auto options = parse_start_options(argc, argv);
  options.hid = [hid] { return hid; };
  run(options);
}
