#pragma once

#include <mutex>

#include "platform/work_area.hpp"

namespace vantrel_orvane_lib::fake {

// A display whose primary monitor the test sets; none at first.
class FakeWorkArea : public platform::WorkArea {
 public:
  std::optional<platform::MonitorArea> primary_monitor() override;
  void set_primary(std::optional<platform::MonitorArea> monitor);

 private:
  std::mutex mutex_;
  std::optional<platform::MonitorArea> primary_;
};

}  // namespace vantrel_orvane_lib::fake
