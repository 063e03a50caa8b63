#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace vantrel_orvane_lib::platform {

// What kind of element has the keyboard focus, as far as delivery cares.
enum class Role { other, text, password_text, terminal };

struct FocusedElement {
  Role role = Role::other;
  std::int64_t pid = 0;  // the process that owns it
};

// The window the window manager calls active.
struct ActiveWindow {
  std::int64_t pid = 0;  // 0: the window does not say
  std::string wm_class;  // the class part of WM_CLASS ("Lxterminal"), may be empty
};

// The accessibility interface of the desktop: which element of which program has the
// keyboard focus. Callable from any thread except the main loop (the answer may need our own
// windows, which answer on the main loop).
class Accessibility {
 public:
  virtual ~Accessibility() = default;

  // Whether the accessibility registry answers now.
  virtual bool registry_answers() = 0;

  // The element that last took the focus, if it still has it. The error is a short reason
  // for the log.
  virtual Result<FocusedElement> focused_element() = 0;

  virtual std::optional<ActiveWindow> active_window() = 0;
};

// The desktop's accessibility interface, tracking focus changes from the start.
std::unique_ptr<Accessibility> make_accessibility();

}  // namespace vantrel_orvane_lib::platform
