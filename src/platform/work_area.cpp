/*
 * Turns the monitor and work area rectangles into four edge bands by comparing their sides.
 */
#include "platform/work_area.hpp"

#include <algorithm>

namespace vantrel_orvane_lib::platform {

WorkAreaInsets insets_between(const ScreenRect& monitor, const ScreenRect& work) {
  auto band = [](long value) { return static_cast<int>(std::max(0L, value)); };
  // Summed in long, since x + width could overflow an int.
  const long monitor_right = long(monitor.x) + monitor.width;
  const long monitor_bottom = long(monitor.y) + monitor.height;
  const long work_right = long(work.x) + work.width;
  const long work_bottom = long(work.y) + work.height;
  // Order follows the struct: top, right, bottom, left. Monitor 0,0 1920x1080 with work 0,32
  // 1920x1048 gives 32, 0, 0, 0.
  return {band(long(work.y) - monitor.y), band(monitor_right - work_right), band(monitor_bottom - work_bottom),
          band(long(work.x) - monitor.x)};
}

WorkAreaInsets primary_insets(WorkArea& area) {
  const auto monitor = area.primary_monitor();
  if (!monitor) return {};
  return insets_between(monitor->geometry, monitor->work_area);
}

}  // namespace vantrel_orvane_lib::platform
