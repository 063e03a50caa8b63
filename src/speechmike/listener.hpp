#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/hid.hpp"
#include "speechmike/speechmike.hpp"

// The HID listener thread and the pieces of its work that tests and the fuzz target reach.
namespace vantrel_orvane_lib::speechmike {

inline constexpr std::uint16_t kPhilipsVendorId = 0x0911;
inline constexpr std::array<std::uint16_t, 4> kSupportedProductIds = {0x0C1C, 0x0C1D, 0x0C1E, 0x0FA0};
inline constexpr std::uint16_t kBrowserModeProductId = 0x0FA0;
inline constexpr std::uint16_t kVendorUsagePage = 0xFFA0;
inline constexpr std::uint16_t kVendorUsage = 1;
inline constexpr std::array<std::uint8_t, 10> kSetEventModeReport = {0x00, 0x0D, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr unsigned kSwitchAttempts = 3;
inline constexpr std::size_t kReadBuffer = 64;
inline constexpr std::chrono::milliseconds kReadTimeout{30};
inline constexpr std::chrono::milliseconds kPauseAfterInitFailure{2000};
inline constexpr std::chrono::milliseconds kPauseWithoutDevice{1000};
inline constexpr std::chrono::milliseconds kPauseAfterOpenFailure{2000};
inline constexpr std::chrono::milliseconds kPauseAfterSwitch{2000};
// After the main collection failed a read: a device that opens but never reads would otherwise
// be reopened in a tight loop, with two connection events per cycle.
inline constexpr std::chrono::milliseconds kPauseAfterReadFailure{1000};

enum class CollectionClass { Ok, SecondaryCollection, WrongMode };

// A Philips entry's class; entries of other vendors are never classified.
CollectionClass classify_collection(std::uint16_t product_id, std::uint16_t usage_page, std::uint16_t usage);
std::string_view collection_reason(CollectionClass c);

// "0x0911", "0xffa0".
std::string hex_id(std::uint16_t value);
// "80 00 01", lower case, single spaces.
std::string report_hex(std::span<const std::uint8_t> bytes);
// "0xffa0/1".
std::string report_source(std::uint16_t usage_page, std::uint16_t usage);
// {"data":[...]}, the payload of `speechmike-input`.
std::string input_payload(std::span<const std::uint8_t> bytes);

// The thread body. Returns only when `env.stop` says so.
void speechmike_listener(shell::AppHandle& app, SharedConnection connection, SharedDiagnostics diagnostics,
                         CommandChannel::Receiver commands, ListenerEnv env);

}  // namespace vantrel_orvane_lib::speechmike
