/*
 * Connects the edit commands to the functions that do the work. Each command hands a job to the
 * state's `post` and passes the outcome to `answer`, which settles the deferred reply.
 */
#include "deep_text/commands.hpp"

#include <memory>

#include "deep_text/apply/apply.hpp"
#include "deep_text/caret.hpp"

namespace vantrel_orvane_lib::dispatch {

std::optional<deep_text::fuzzy::EditInput> ArgDecoder<deep_text::fuzzy::EditInput>::decode(const Json& value,
                                                                                           std::string& detail) {
  using deep_text::fuzzy::EditInput;
  return decode_record(value, detail, "EditInput", field("anchorBefore", &EditInput::anchor_before),
                       field("oldText", &EditInput::old_text), field("newText", &EditInput::new_text));
}

}  // namespace vantrel_orvane_lib::dispatch

namespace vantrel_orvane_lib::deep_text {

namespace {

// Rejects only when the Result holds an Error. A report of edits with its own `error` set is still
// a value, so it resolves and the caller must look at that field.
template <class T>
void answer(dispatch::Reply<Json>& reply, const Result<T>& result) {
  if (result.ok()) {
    reply.resolve(Json(result.value()));
  } else {
    reply.reject(result.error().text);
  }
}

}  // namespace

void read_caret_window_command(DeepTextState& state, std::optional<std::uint64_t> before,
                               std::optional<std::uint64_t> after, dispatch::Reply<Json> reply) {
  // std::function needs a copyable callable; sharing the reply through a pointer keeps the lambda
  // copyable even if the reply is not.
  auto box = std::make_shared<dispatch::Reply<Json>>(std::move(reply));
  state.post([&state, box, before, after] { answer(*box, read_caret_window(state.desktop(), before, after)); });
}

void apply_text_edits_command(DeepTextState& state, std::vector<fuzzy::EditInput> edits,
                              std::optional<double> min_score, dispatch::Reply<Json> reply) {
  auto box = std::make_shared<dispatch::Reply<Json>>(std::move(reply));
  // The job owns its edits but only refers to `state`, which must therefore outlive every queued
  // job.
  state.post([&state, box, edits = std::move(edits), min_score] {
    answer(*box, apply::apply_text_edits(state.desktop(), edits, min_score));
  });
}

}  // namespace vantrel_orvane_lib::deep_text
