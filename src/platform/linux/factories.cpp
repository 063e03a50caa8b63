// The Linux implementations behind the factories of the platform interfaces.

#include <glib.h>

#include "platform/accessibility.hpp"
#include "platform/autostart.hpp"
#include "platform/clipboard.hpp"
#include "platform/global_shortcuts.hpp"
#include "platform/hid.hpp"
#include "platform/http_client.hpp"
#include "platform/key_value_files.hpp"
#include "platform/keys.hpp"
#include "platform/linux/appindicator_tray.hpp"
#include "platform/linux/atspi_accessibility.hpp"
#include "platform/linux/desktop.hpp"
#include "platform/linux/hidraw_hid.hpp"
#include "platform/linux/x11_clipboard.hpp"
#include "platform/linux/x11_global_shortcuts.hpp"
#include "platform/linux/xtest_keys.hpp"
#include "platform/relauncher.hpp"
#include "platform/tray.hpp"
#include "platform/url_opener.hpp"

namespace vantrel_orvane_lib::platform {

namespace linux_impl {
// Gives each platform interface its Linux implementation, so callers depend on the interface
// alone. Autostart, application data and the tray first turn the identifier into a place on disk;
// the other factories pass on to one maker. The clipboard is a single shared object, while the
// others hand ownership to the caller.
std::unique_ptr<HttpClient> make_curl_http_client();
}  // namespace linux_impl

// The linux_impl:: qualifier matters: without it the call would find this same function and
// recurse without end.
std::unique_ptr<UrlOpener> make_url_opener() { return linux_impl::make_url_opener(); }

std::unique_ptr<Autostart> make_autostart(const std::string& identifier, const std::string& display_name) {
  // With "app" as identifier and /home/u/.config as configuration home, the entry is
  // /home/u/.config/autostart/app.desktop.
  return linux_impl::make_xdg_autostart(linux_impl::xdg_config_home() / "autostart", identifier, display_name,
                                        linux_impl::current_executable());
}

std::unique_ptr<KeyValueFiles> make_app_data_files(const std::string& identifier) {
  // The identifier must be a relative path: joining an absolute one would discard the data home.
  return linux_impl::make_directory_files(linux_impl::xdg_data_home() / identifier);
}

std::unique_ptr<Relauncher> make_relauncher() {
  // Path and arguments are read when the relauncher is made, not when it is used.
  return linux_impl::make_relauncher(linux_impl::current_executable(), linux_impl::current_arguments());
}

std::unique_ptr<GlobalShortcuts> make_global_shortcuts() { return linux_impl::make_x11_global_shortcuts(); }

std::shared_ptr<Clipboard> system_clipboard() {
  // Built at the first call, once even with concurrent callers, and then shared.
  static const std::shared_ptr<Clipboard> clipboard = linux_impl::make_x11_clipboard();
  return clipboard;
}

std::unique_ptr<TrayBackend> make_tray_backend(const std::string& identifier) {
  // GLib owns the returned directory string, hence the copy before appending.
  return std::make_unique<linux_impl::AppIndicatorTrayBackend>(std::string(g_get_user_cache_dir()) + "/" + identifier +
                                                               "/tray");
}

std::unique_ptr<Keys> make_keys() { return linux_impl::make_xtest_keys(); }

std::unique_ptr<Accessibility> make_accessibility() { return linux_impl::make_atspi_accessibility(); }

std::unique_ptr<HidBackend> make_hid_backend() { return linux_impl::make_hidraw_backend(); }

std::unique_ptr<HttpClient> make_http_client() { return linux_impl::make_curl_http_client(); }

}  // namespace vantrel_orvane_lib::platform
