#pragma once

// The work area facility: how much of the primary monitor the panels, docks and bars keep for
// themselves. Linux: GDK (the window manager's work area, which follows panel struts);
// tests: platform/fake.

#include <memory>
#include <optional>

namespace vantrel_orvane_lib::platform {

// Logical pixels, y downwards.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// The width of the band between the monitor's edges and its work area on each side.
struct WorkAreaInsets {
  int top = 0;
  int right = 0;
  int bottom = 0;
  int left = 0;
  bool operator==(const WorkAreaInsets&) const = default;
};

// The bands between `monitor` and `work`; a band below zero (a work area reaching past the
// monitor) is 0.
WorkAreaInsets insets_between(const ScreenRect& monitor, const ScreenRect& work);

struct MonitorArea {
  ScreenRect geometry;
  ScreenRect work_area;
};

class WorkArea {
 public:
  virtual ~WorkArea() = default;
  // The primary monitor (the first one when none is marked primary); nothing without one.
  // Main thread only.
  virtual std::optional<MonitorArea> primary_monitor() = 0;
};

// The insets of the primary monitor; four zeros without one.
WorkAreaInsets primary_insets(WorkArea& area);

// The display's work area through GDK.
std::unique_ptr<WorkArea> make_work_area();

}  // namespace vantrel_orvane_lib::platform
