/*
 * Stands in for the desktop's accessibility service with three values that a test sets and the
 * code under test reads. One mutex guards them, so a test may change them while another thread
 * asks; answers are copies.
 */
#include "platform/fake/fake_accessibility.hpp"

#include <utility>

namespace vantrel_orvane_lib::fake {

bool FakeAccessibility::registry_answers() {
  std::lock_guard lock(mutex_);
  return registry_;
}

Result<platform::FocusedElement> FakeAccessibility::focused_element() {
  std::lock_guard lock(mutex_);
  // A silent registry hides the focus even when one is set.
  if (!registry_) return Error{"le registre d’accessibilité ne répond pas"};
  if (!focus_) return Error{"aucun élément n’a le focus"};
  return *focus_;
}

std::optional<platform::ActiveWindow> FakeAccessibility::active_window() {
  std::lock_guard lock(mutex_);
  return window_;
}

void FakeAccessibility::set_focus(std::optional<platform::FocusedElement> element) {
  std::lock_guard lock(mutex_);
  focus_ = std::move(element);
}

void FakeAccessibility::set_active_window(std::optional<platform::ActiveWindow> window) {
  std::lock_guard lock(mutex_);
  window_ = std::move(window);
}

void FakeAccessibility::set_registry(bool answers) {
  std::lock_guard lock(mutex_);
  registry_ = answers;
}

}  // namespace vantrel_orvane_lib::fake
