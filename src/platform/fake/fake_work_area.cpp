#include "platform/fake/fake_work_area.hpp"

namespace vantrel_orvane_lib::fake {

std::optional<platform::MonitorArea> FakeWorkArea::primary_monitor() {
  std::lock_guard lock(mutex_);
  return primary_;
}

void FakeWorkArea::set_primary(std::optional<platform::MonitorArea> monitor) {
  std::lock_guard lock(mutex_);
  primary_ = monitor;
}

}  // namespace vantrel_orvane_lib::fake
