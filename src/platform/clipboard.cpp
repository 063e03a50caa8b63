/*
 * Turns a saved clipboard back into text. The two UTF-8 targets are tried first and their bytes
 * returned unchanged; otherwise STRING is converted, and with none of the three there is no text.
 */
#include "platform/clipboard.hpp"

namespace vantrel_orvane_lib::platform {

const ClipboardItem* ClipboardSnapshot::find(std::string_view target) const {
  for (const auto& item : items) {
    if (item.target == target) return &item;
  }
  return nullptr;
}

std::optional<std::string> ClipboardSnapshot::text() const {
  for (std::string_view target : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
    if (const auto* item = find(target)) return std::string(item->data.begin(), item->data.end());
  }
  // STRING is Latin-1.
  const auto* latin1 = find("STRING");
  if (!latin1) return std::nullopt;
  std::string text;
  for (std::uint8_t byte : latin1->data) {
    if (byte < 0x80) {
      text += static_cast<char>(byte);
    } else {
      // Latin-1 codes equal Unicode's, so two bytes suffice: 0xE9 gives 0xC3 0xA9.
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

}  // namespace vantrel_orvane_lib::platform
