/*
 * Declares an in-memory accessibility desktop for tests. The text and selection calls are not
 * overridden, so they keep the base class's answers: no text, nothing settable.
 */
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/accessibility.hpp"

namespace vantrel_orvane_lib::fake {

// A desktop whose focus, registry and active window the test sets.
class FakeAccessibility : public platform::Accessibility {
 public:
  bool registry_answers() override;
  Result<platform::FocusedElement> focused_element() override;
  std::optional<platform::ActiveWindow> active_window() override;

  void set_focus(std::optional<platform::FocusedElement> element);
  void set_active_window(std::optional<platform::ActiveWindow> window);
  void set_registry(bool answers);

 private:
  std::mutex mutex_;
  bool registry_ = true;
  // Both defaults share pid 4242, so the focused field starts out belonging to the active window.
  std::optional<platform::FocusedElement> focus_ = platform::FocusedElement{platform::Role::text, 4242, "field"};
  std::optional<platform::ActiveWindow> window_ = platform::ActiveWindow{4242, "Gedit"};
};

}  // namespace vantrel_orvane_lib::fake
