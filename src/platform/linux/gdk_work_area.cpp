// The work area facility on GDK: the primary monitor's geometry and work area in logical
// pixels. On X11 the work area is the window manager's _NET_WORKAREA, which follows the struts
// of panels and docks, clipped to the monitor.
#include <gdk/gdk.h>

#include "platform/work_area.hpp"

namespace vantrel_orvane_lib::platform {

namespace {

ScreenRect rect(const GdkRectangle& r) { return {r.x, r.y, r.width, r.height}; }

class GdkWorkArea : public WorkArea {
 public:
  std::optional<MonitorArea> primary_monitor() override {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // A display without a primary monitor (no RandR output marked so) has its first one.
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return std::nullopt;
    GdkRectangle geometry{};
    GdkRectangle work{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    return MonitorArea{rect(geometry), rect(work)};
  }
};

}  // namespace

std::unique_ptr<WorkArea> make_work_area() { return std::make_unique<GdkWorkArea>(); }

}  // namespace vantrel_orvane_lib::platform
