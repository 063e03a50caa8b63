#pragma once

#include <string>

#include "platform/tray.hpp"

namespace vantrel_orvane_lib::platform::linux_impl {

// Tray icons through libayatana-appindicator (StatusNotifierItem, with the library's XEmbed
// fallback). The host opens the menu on a left click and reports no click of its own: the
// spec's click item is activated on a middle click instead. The tooltip is the indicator's
// title. The image is written as a PNG under `icon_directory`, since the indicator takes icons
// by name.
class AppIndicatorTrayBackend : public TrayBackend {
 public:
  explicit AppIndicatorTrayBackend(std::string icon_directory);
  std::unique_ptr<TrayIcon> create(const TrayIconSpec& spec, TrayHandlers handlers) override;

 private:
  std::string icon_directory_;
  unsigned next_id_ = 0;
};

}  // namespace vantrel_orvane_lib::platform::linux_impl
