#include "speechmike/speechmike.hpp"

namespace vantrel_orvane_lib::speechmike {

SpeechMikeConnection default_connection() { return {}; }

SpeechMikeState::SpeechMikeState()
    : connection(std::make_shared<Locked<SpeechMikeConnection>>()),
      diagnostics(std::make_shared<Locked<SpeechMikeDiagnostics>>()) {
  connection->value = default_connection();
}

void start_speechmike_listener(shell::AppHandle& app, SpeechMikeState& state) {
  (void)app;
  auto [sender, receiver] = CommandChannel::open();
  std::lock_guard lock(state.sender_mutex);
  state.sender.emplace(std::move(sender));
}

}  // namespace vantrel_orvane_lib::speechmike
