#include "platform/linux/appindicator_tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

namespace vantrel_orvane_lib::platform::linux_impl {

namespace {

struct MenuItemData {
  std::string id;
  std::function<void(std::string_view)>* on_menu_item;
};

class AppIndicatorIcon : public TrayIcon {
 public:
  AppIndicatorIcon(AppIndicator* indicator, GtkWidget* menu, TrayHandlers handlers)
      : indicator_(indicator), menu_(menu), handlers_(std::move(handlers)) {}
  ~AppIndicatorIcon() override {
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator_);
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
  TrayHandlers& handlers() { return handlers_; }

 private:
  AppIndicator* indicator_;
  GtkWidget* menu_;
  TrayHandlers handlers_;
};

void on_activate(GtkMenuItem*, gpointer data) {
  auto* item = static_cast<MenuItemData*>(data);
  if (*item->on_menu_item) (*item->on_menu_item)(item->id);
}

void free_item(gpointer data, GClosure*) { delete static_cast<MenuItemData*>(data); }

}  // namespace

AppIndicatorTrayBackend::AppIndicatorTrayBackend(std::string icon_directory)
    : icon_directory_(std::move(icon_directory)) {}

std::unique_ptr<TrayIcon> AppIndicatorTrayBackend::create(const TrayIconSpec& spec, TrayHandlers handlers) {
  const auto& image = spec.icon;
  if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height * 4) {
    throw TrayError("icône de la zone de notification invalide");
  }
  if (g_mkdir_with_parents(icon_directory_.c_str(), 0700) != 0) {
    throw TrayError("dossier de l'icône inaccessible : " + icon_directory_);
  }
  // One file per icon and process: hosts cache icons by name.
  const std::string name = "vantrel-orvane-tray-" + std::to_string(getpid()) + "-" + std::to_string(next_id_++);
  const std::string path = icon_directory_ + "/" + name + ".png";
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(image.pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                               static_cast<int>(image.height), static_cast<int>(image.width * 4), nullptr, nullptr);
  GError* error = nullptr;
  const bool saved = pixbuf && gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
  if (pixbuf) g_object_unref(pixbuf);
  if (!saved) {
    std::string why = error ? error->message : "gdk-pixbuf";
    if (error) g_error_free(error);
    throw TrayError("icône de la zone de notification : " + why);
  }

  AppIndicator* indicator = app_indicator_new_with_path(
      name.c_str(), name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_directory_.c_str());
  if (!indicator) throw TrayError("indicateur de la zone de notification indisponible");
  app_indicator_set_title(indicator, spec.tooltip.c_str());

  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  auto icon = std::make_unique<AppIndicatorIcon>(indicator, menu, std::move(handlers));
  GtkWidget* click_item = nullptr;
  for (const auto& entry : spec.menu) {
    GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
    gtk_widget_set_sensitive(item, entry.enabled);
    g_signal_connect_data(item, "activate", G_CALLBACK(on_activate),
                          new MenuItemData{entry.id, &icon->handlers().on_menu_item}, free_item, GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    if (entry.id == spec.click_item_id) click_item = item;
  }
  gtk_widget_show_all(menu);
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  if (click_item) app_indicator_set_secondary_activate_target(indicator, click_item);
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return icon;
}

}  // namespace vantrel_orvane_lib::platform::linux_impl
