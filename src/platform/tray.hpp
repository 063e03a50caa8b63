#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "icon.hpp"

namespace vantrel_orvane_lib::platform {

// Raw pixels: RGBA, 8 bits a channel, straight alpha, rows top to bottom without padding.
using RgbaImage = config::RawImage;

struct TrayMenuItem {
  std::string id;
  std::string label;
  bool enabled = true;
};

enum class TrayButton { Left, Right, Middle };
enum class TrayButtonState { Down, Up };

struct TrayClick {
  TrayButton button;
  TrayButtonState state;
};

struct TrayIconSpec {
  RgbaImage icon;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  // The menu item that stands in for a click on the icon where the tray host reports no
  // clicks of its own (appindicator opens the menu on a left click and activates this item
  // on a middle click). Empty: none.
  std::string click_item_id;
};

struct TrayHandlers {
  std::function<void(std::string_view item_id)> on_menu_item;
  std::function<void(const TrayClick&)> on_click;
};

struct TrayError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A live tray icon; dropping it removes the icon.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
};

// Builds tray icons. Main thread only; the handlers run on the main thread.
class TrayBackend {
 public:
  virtual ~TrayBackend() = default;
  // Throws TrayError when the icon or its menu cannot be built.
  virtual std::unique_ptr<TrayIcon> create(const TrayIconSpec& spec, TrayHandlers handlers) = 0;
};

// Tray icons of the desktop; `identifier` names the application's cache folder for icon files.
std::unique_ptr<TrayBackend> make_tray_backend(const std::string& identifier);

}  // namespace vantrel_orvane_lib::platform
