#include "platform/fake/fake_tray.hpp"

#include <algorithm>

namespace vantrel_orvane_lib::fake {

namespace {
class FakeTrayIcon : public platform::TrayIcon {
 public:
  explicit FakeTrayIcon(bool& alive) : alive_(alive) {}
  ~FakeTrayIcon() override { alive_ = false; }

 private:
  bool& alive_;
};
}  // namespace

std::unique_ptr<platform::TrayIcon> FakeTrayBackend::create(const platform::TrayIconSpec& spec,
                                                            platform::TrayHandlers handlers) {
  if (fail_next_) {
    auto error = std::move(*fail_next_);
    fail_next_.reset();
    throw platform::TrayError(error);
  }
  Built& built = icons_.emplace_back();
  built.spec = spec;
  built.icon_pixels.assign(spec.icon.pixels.begin(), spec.icon.pixels.end());
  built.spec.icon.pixels = built.icon_pixels;
  built.handlers = std::move(handlers);
  return std::make_unique<FakeTrayIcon>(built.alive);
}

std::size_t FakeTrayBackend::live_icons() const {
  return static_cast<std::size_t>(std::count_if(icons_.begin(), icons_.end(), [](const Built& b) { return b.alive; }));
}

void FakeTrayBackend::choose(std::string_view item_id) {
  if (icons_.empty()) return;
  Built& icon = icons_.back();
  for (const auto& item : icon.spec.menu) {
    if (item.id == item_id && item.enabled && icon.handlers.on_menu_item) icon.handlers.on_menu_item(item.id);
  }
}

void FakeTrayBackend::click(platform::TrayClick click) {
  if (!icons_.empty() && icons_.back().handlers.on_click) icons_.back().handlers.on_click(click);
}

}  // namespace vantrel_orvane_lib::fake
