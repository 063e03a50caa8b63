#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/fake/fake_hid.hpp"

namespace vantrel_orvane_lib::testing {

// Told when a gate file appeared, with the time on the HID clock its events count from.
using GateOpened = std::function<void(const std::string& path, std::chrono::milliseconds at)>;

// Plays a device script (docs/speechmike.md) into `hid`: its devices, plugs, unplugs and
// reports. An event with "after" waits for that file to exist, so that a test decides when it
// comes instead of racing a clock that started with the program. A script that does not follow
// the format is refused whole, with the reason.
Result<void> load_fake_hid_script(std::string_view json_text, const std::shared_ptr<fake::FakeHid>& hid,
                                  GateOpened on_gate = {});

}  // namespace vantrel_orvane_lib::testing
