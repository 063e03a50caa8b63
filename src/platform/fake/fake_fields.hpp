#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/utf8.hpp"
#include "platform/fake/fake_accessibility.hpp"

namespace vantrel_orvane_lib::fake {

// Other applications' fields: their text, selection and abilities, which one has the focus,
// and what happens between the calls (the user moves the focus or types, a call fails).
class FakeFields : public FakeAccessibility {
 public:
  struct Field {
    std::string app_title;  // blank: the application has none
    std::int64_t pid = 4242;
    platform::Role role = platform::Role::text;
    std::string text;               // UTF-8
    platform::TextRange selection;  // UTF-16
    bool has_text = true;           // answers text() and string_for_range()
    bool has_count = true;          // answers character_count()
    bool range_settable = true;
    bool text_settable = true;
  };

  enum class Op { text, count, selected_range, string_for_range, set_range, set_text, title };

  // The focus moves to the field added last.
  void add_field(const std::string& id, Field field);
  void focus(const std::optional<std::string>& id);
  Field& field(const std::string& id);

  // Runs `event` before the n-th call (from 1) of any field operation or focus query.
  void before_call(std::size_t n, std::function<void(FakeFields&)> event);
  // The n-th call of `op` (from 1) fails with `code`; 0 means every call.
  void fail(Op op, std::int32_t code, std::size_t nth = 0);
  // The focus query answers this error while set.
  void set_focus_error(std::optional<std::string> error);

  std::size_t calls() const { return calls_; }
  std::vector<platform::TextRange> selections_set() const;

  Result<platform::FocusedElement> focused_element() override;
  std::optional<std::string> application_title(const platform::FocusedElement& element) override;
  platform::AxAnswer<std::string> text(const platform::FocusedElement& element) override;
  platform::AxAnswer<std::uint64_t> character_count(const platform::FocusedElement& element) override;
  platform::AxAnswer<platform::TextRange> selected_range(const platform::FocusedElement& element) override;
  platform::AxAnswer<std::string> string_for_range(const platform::FocusedElement& element,
                                                   platform::TextRange range) override;
  bool range_settable(const platform::FocusedElement& element) override;
  bool selected_text_settable(const platform::FocusedElement& element) override;
  std::int32_t set_selected_range(const platform::FocusedElement& element, platform::TextRange range) override;
  std::int32_t set_selected_text(const platform::FocusedElement& element, std::string_view text) override;

 private:
  // Counts the call and runs its events; the failure code injected for it, or 0.
  std::int32_t enter(std::optional<Op> op);
  Field* find(const platform::FocusedElement& element);

  std::map<std::string, Field> fields_;
  std::optional<std::string> focus_;
  std::optional<std::string> focus_error_;
  std::size_t calls_ = 0;
  std::map<std::size_t, std::vector<std::function<void(FakeFields&)>>> events_;
  struct Failure {
    Op op;
    std::int32_t code;
    std::size_t nth;
  };
  std::vector<Failure> failures_;
  std::map<Op, std::size_t> op_calls_;
  std::vector<platform::TextRange> selections_set_;
};

}  // namespace vantrel_orvane_lib::fake
