#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/tray.hpp"

namespace vantrel_orvane_lib::fake {

// Keeps what the application asked for; tests click the menu items and the icon.
class FakeTrayBackend : public platform::TrayBackend {
 public:
  struct Built {
    platform::TrayIconSpec spec;
    std::vector<std::uint8_t> icon_pixels;  // a copy: spec.icon only borrows them
    platform::TrayHandlers handlers;
    bool alive = true;
  };

  std::unique_ptr<platform::TrayIcon> create(const platform::TrayIconSpec& spec,
                                             platform::TrayHandlers handlers) override;

  // The next create fails with this text.
  void fail_next(std::string error) { fail_next_ = std::move(error); }

  const std::deque<Built>& icons() const { return icons_; }
  std::size_t live_icons() const;

  // Activates a menu item as a user would: disabled items do nothing. Acts on the newest icon.
  void choose(std::string_view item_id);
  void click(platform::TrayClick click);

 private:
  std::deque<Built> icons_;  // stable addresses: each icon points at its entry
  std::optional<std::string> fail_next_;
};

}  // namespace vantrel_orvane_lib::fake
