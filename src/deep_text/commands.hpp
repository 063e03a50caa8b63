#pragma once

// The edit commands. Their accessibility calls wait for other programs and a paste waits for
// the target's read, so they run on the delivery worker, one after another with the pastes of
// dictated text, and answer through deferred replies.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/dispatch.hpp"
#include "core/json.hpp"
#include "deep_text/field.hpp"
#include "deep_text/fuzzy/fuzzy.hpp"

namespace vantrel_orvane_lib::dispatch {

template <>
struct ArgDecoder<deep_text::fuzzy::EditInput> {
  static std::optional<deep_text::fuzzy::EditInput> decode(const Json& value, std::string& detail);
};

}  // namespace vantrel_orvane_lib::dispatch

namespace vantrel_orvane_lib::deep_text {

class DeepTextState {
 public:
  // `post` runs a job on the worker the pastes of dictated text run on.
  DeepTextState(Desktop desktop, std::function<void(std::function<void()>)> post)
      : desktop_(std::move(desktop)), post_(std::move(post)) {}

  Desktop& desktop() { return desktop_; }
  void post(std::function<void()> job) { post_(std::move(job)); }

 private:
  Desktop desktop_;
  std::function<void(std::function<void()>)> post_;
};

void read_caret_window_command(DeepTextState& state, std::optional<std::uint64_t> before,
                               std::optional<std::uint64_t> after, dispatch::Reply<Json> reply);
void apply_text_edits_command(DeepTextState& state, std::vector<fuzzy::EditInput> edits,
                              std::optional<double> min_score, dispatch::Reply<Json> reply);

}  // namespace vantrel_orvane_lib::deep_text
