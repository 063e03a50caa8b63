#pragma once

#include <string_view>

#include "core/result.hpp"
#include "platform/fake/fake_hid.hpp"

namespace vantrel_orvane_lib::testing {

// Plays a device script (docs/speechmike.md) into `hid`: its devices, plugs, unplugs and
// reports. A script that does not follow the format is refused whole, with the reason.
Result<void> load_fake_hid_script(std::string_view json_text, fake::FakeHid& hid);

}  // namespace vantrel_orvane_lib::testing
