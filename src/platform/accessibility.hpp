#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.hpp"

namespace vantrel_orvane_lib::platform {

// The code of a refusal because synthetic input or the accessibility registry is out of reach;
// the web UI recognises it.
inline constexpr std::string_view kAccessibilityDenied = "ACCESSIBILITY_DENIED";

// What kind of element has the keyboard focus, as far as delivery cares.
enum class Role { other, text, password_text, terminal };

struct FocusedElement {
  Role role = Role::other;
  std::int64_t pid = 0;  // the process that owns it
  std::string id;        // the same element gives the same id; empty: unknown
};

// Why a read or a write of a field failed, as the edit commands name them.
inline constexpr std::int32_t kAxFailure = -25200;               // the call itself failed
inline constexpr std::int32_t kAxCannotComplete = -25204;        // the program answered no
inline constexpr std::int32_t kAxAttributeUnsupported = -25205;  // the element lacks the interface

// Positions and lengths in UTF-16 units.
struct TextRange {
  std::uint64_t location = 0;
  std::uint64_t length = 0;
  bool operator==(const TextRange&) const = default;
};

// A value, or the code of the failure.
template <class T>
struct AxAnswer {
  std::optional<T> value;
  std::int32_t code = 0;
  AxAnswer(T v) : value(std::move(v)) {}
  static AxAnswer failed(std::int32_t code) { return AxAnswer(code, 0); }
  explicit operator bool() const { return value.has_value(); }

 private:
  AxAnswer(std::int32_t c, int) : code(c) {}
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

  // The text of a field and its selection, for the edit commands. An element that shows no
  // text answers kAxAttributeUnsupported (the default: a desktop without fields); a password
  // field never gives its text, only its caret, and nothing in it can be set.

  // The name of the element's application; none when blank.
  virtual std::optional<std::string> application_title(const FocusedElement&) { return std::nullopt; }
  // The whole text.
  virtual AxAnswer<std::string> text(const FocusedElement&) { return unsupported<std::string>(); }
  // Its length in UTF-16 units.
  virtual AxAnswer<std::uint64_t> character_count(const FocusedElement&) { return unsupported<std::uint64_t>(); }
  // The first selection, else the caret with length 0.
  virtual AxAnswer<TextRange> selected_range(const FocusedElement&) { return unsupported<TextRange>(); }
  // A bound inside a surrogate pair gives U+FFFD for that half.
  virtual AxAnswer<std::string> string_for_range(const FocusedElement&, TextRange) {
    return unsupported<std::string>();
  }
  virtual bool range_settable(const FocusedElement&) { return false; }
  virtual bool selected_text_settable(const FocusedElement&) { return false; }
  // Selects the range (an empty one moves the caret); 0 or the failure's code.
  virtual std::int32_t set_selected_range(const FocusedElement&, TextRange) { return kAxAttributeUnsupported; }
  // Replaces the selection (inserts at the caret when there is none); 0 or the failure's code.
  virtual std::int32_t set_selected_text(const FocusedElement&, std::string_view) { return kAxAttributeUnsupported; }

 protected:
  template <class T>
  static AxAnswer<T> unsupported() {
    return AxAnswer<T>::failed(kAxAttributeUnsupported);
  }
};

// The desktop's accessibility interface, tracking focus changes from the start.
std::unique_ptr<Accessibility> make_accessibility();

}  // namespace vantrel_orvane_lib::platform
