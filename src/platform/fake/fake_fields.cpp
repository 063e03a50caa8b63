/*
 * Simulates text fields of other applications, looked up by the id inside a focused element, so
 * that an element keeps naming its field after the focus moves. Queries and edits first go through
 * enter(), which counts the call, runs scripted events and returns any injected error code. The
 * field is looked up after that, so an event can change what the same call sees. Text is stored as
 * UTF-8 while counts and ranges are in UTF-16 units, which the edits convert. There is no locking.
 */
#include "platform/fake/fake_fields.hpp"

#include <algorithm>

namespace vantrel_orvane_lib::fake {

using platform::AxAnswer;
using platform::TextRange;

void FakeFields::add_field(const std::string& id, Field field) {
  fields_[id] = std::move(field);
  focus_ = id;
}

void FakeFields::focus(const std::optional<std::string>& id) { focus_ = id; }

// Throws std::out_of_range for an unknown id. The reference gives direct access, so changes made
// through it are not counted as calls.
FakeFields::Field& FakeFields::field(const std::string& id) { return fields_.at(id); }

void FakeFields::before_call(std::size_t n, std::function<void(FakeFields&)> event) {
  events_[n].push_back(std::move(event));
}

void FakeFields::fail(Op op, std::int32_t code, std::size_t nth) { failures_.push_back({op, code, nth}); }

void FakeFields::set_focus_error(std::optional<std::string> error) { focus_error_ = std::move(error); }

std::vector<TextRange> FakeFields::selections_set() const { return selections_set_; }

std::int32_t FakeFields::enter(std::optional<Op> op) {
  ++calls_;
  if (const auto it = events_.find(calls_); it != events_.end()) {
    // The events are moved out and their entry erased before they run, because an event may script
    // further events or call field operations, which come back through here and change the map.
    auto events = std::move(it->second);
    events_.erase(it);
    for (auto& event : events) event(*this);
  }
  if (!op) return 0;
  // Counted apart from `calls_`: after a focus query and two text() calls, `calls_` is 3 but the
  // count for `text` is 2. Failures are checked after the events, so an event can make its own
  // call fail; the first match in order of adding wins.
  const std::size_t nth = ++op_calls_[*op];
  for (const auto& failure : failures_) {
    if (failure.op == *op && (failure.nth == 0 || failure.nth == nth)) return failure.code;
  }
  return 0;
}

FakeFields::Field* FakeFields::find(const platform::FocusedElement& element) {
  const auto it = fields_.find(element.id);
  return it == fields_.end() ? nullptr : &it->second;
}

Result<platform::FocusedElement> FakeFields::focused_element() {
  enter(std::nullopt);
  if (focus_error_) return Error{*focus_error_};
  // focus() accepts any id, so one that names no field is answered as no focus.
  if (!focus_ || !fields_.contains(*focus_)) return Error{"aucun élément n’a le focus"};
  const Field& f = fields_.at(*focus_);
  return platform::FocusedElement{f.role, f.pid, *focus_};
}

std::optional<std::string> FakeFields::application_title(const platform::FocusedElement& element) {
  if (enter(Op::title) != 0) return std::nullopt;
  const Field* f = find(element);
  if (f == nullptr || f->app_title.find_first_not_of(' ') == std::string::npos) return std::nullopt;
  return f->app_title;
}

AxAnswer<std::string> FakeFields::text(const platform::FocusedElement& element) {
  if (const auto code = enter(Op::text)) return AxAnswer<std::string>::failed(code);
  const Field* f = find(element);
  if (f == nullptr || !f->has_text || f->role == platform::Role::password_text) return unsupported<std::string>();
  return f->text;
}

AxAnswer<std::uint64_t> FakeFields::character_count(const platform::FocusedElement& element) {
  if (const auto code = enter(Op::count)) return AxAnswer<std::uint64_t>::failed(code);
  const Field* f = find(element);
  if (f == nullptr || !f->has_count || f->role == platform::Role::password_text) {
    return unsupported<std::uint64_t>();
  }
  // Length in UTF-16 units, not bytes: "é" counts 1 although it takes two bytes in UTF-8.
  return static_cast<std::uint64_t>(utf8::utf16_len(f->text));
}

AxAnswer<TextRange> FakeFields::selected_range(const platform::FocusedElement& element) {
  if (const auto code = enter(Op::selected_range)) return AxAnswer<TextRange>::failed(code);
  const Field* f = find(element);
  if (f == nullptr) return unsupported<TextRange>();
  return f->selection;
}

AxAnswer<std::string> FakeFields::string_for_range(const platform::FocusedElement& element, TextRange range) {
  if (const auto code = enter(Op::string_for_range)) return AxAnswer<std::string>::failed(code);
  const Field* f = find(element);
  if (f == nullptr || !f->has_text || f->role == platform::Role::password_text) return unsupported<std::string>();
  return utf8::utf16_slice(utf8::decode(f->text), range.location, range.length);
}

bool FakeFields::range_settable(const platform::FocusedElement& element) {
  enter(std::nullopt);
  const Field* f = find(element);
  return f != nullptr && f->range_settable && f->role != platform::Role::password_text;
}

bool FakeFields::selected_text_settable(const platform::FocusedElement& element) {
  enter(std::nullopt);
  const Field* f = find(element);
  return f != nullptr && f->text_settable && f->role != platform::Role::password_text;
}

std::int32_t FakeFields::set_selected_range(const platform::FocusedElement& element, TextRange range) {
  if (const auto code = enter(Op::set_range)) return code;
  Field* f = find(element);
  if (f == nullptr || !f->range_settable || f->role == platform::Role::password_text) {
    return platform::kAxAttributeUnsupported;
  }
  // Logged once accepted, so refused or failed calls do not appear in selections_set(). The range
  // is stored as given, without checking it against the text.
  selections_set_.push_back(range);
  f->selection = range;
  return 0;
}

std::int32_t FakeFields::set_selected_text(const platform::FocusedElement& element, std::string_view replacement) {
  if (const auto code = enter(Op::set_text)) return code;
  Field* f = find(element);
  if (f == nullptr || !f->text_settable || f->role == platform::Role::password_text) {
    return platform::kAxAttributeUnsupported;
  }
  const utf8::Chars chars = utf8::decode(f->text);
  const std::size_t from = utf8::char_at_utf16(chars, f->selection.location).index;
  // Offsets become character indexes before cutting. In "bonjour" with selection {3, 2}, `from` is
  // 3 and `to` is 5, so replacing with "XY" gives "bonXYur". The max keeps the tail from starting
  // before the head ends, which would repeat characters.
  const std::size_t to = std::max(from, utf8::char_at_utf16(chars, f->selection.location + f->selection.length).index);
  f->text = utf8::encode(utf8::CharsView(chars).substr(0, from)) + std::string(replacement) +
            utf8::encode(utf8::CharsView(chars).substr(to));
  // The selection collapses to a caret after the inserted text, as when typing: 3 + 2 = 5 in that
  // example.
  f->selection = {f->selection.location + utf8::utf16_len(replacement), 0};
  return 0;
}

}  // namespace vantrel_orvane_lib::fake
