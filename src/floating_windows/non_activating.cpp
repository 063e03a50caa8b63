#include "core/log.hpp"
#include "floating_windows/floating_windows.hpp"

namespace vantrel_orvane_lib::non_activating {

namespace {
constexpr std::string_view kTarget = "vantrel_orvane_lib::non_activating";
}

void prevent_activation(shell::AppHandle& app, std::string_view label) {
  // Nothing hides a window when the application loses the focus here, so only the activation
  // by a click or a map is left to prevent.
  if (app.set_window_hint(label, shell::WindowHint::NoActivation))
    log::info(kTarget, texts::kPreventsActivation);
  else
    log::warn(kTarget, texts::kPreventsActivationUnavailable);
}

}  // namespace vantrel_orvane_lib::non_activating
