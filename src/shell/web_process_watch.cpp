/*
 * Tells a new end from a repeated report by elapsed time and label, remembering only the latest
 * end.
 */
#include "shell/web_process_watch.hpp"

namespace vantrel_orvane_lib::shell {

WebProcessWatch::Decision WebProcessWatch::ended(std::string_view label) {
  const auto now = now_();
  if (last_end_ && now - *last_end_ < kOneEnd && !reported_.contains(label)) {
    reported_.emplace(label);
    return Decision::SameEnd;
  }
  reported_.clear();
  reported_.emplace(label);
  // Computed before last_end_ becomes now, or the gap would be zero.
  const bool soon_after = last_end_ && now - *last_end_ < kCalm;
  last_end_ = now;
  return soon_after ? Decision::GiveUp : Decision::Reload;
}

}  // namespace vantrel_orvane_lib::shell
