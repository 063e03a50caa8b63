#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vantrel_orvane_lib::platform {

// HTTP GET with the answer streamed to the caller, for downloads that must not sit in memory.
class HttpClient {
 public:
  struct Handlers {
    // Once the answer starts: its status and the length it announces (none for a chunked
    // body). Returning false stops the transfer.
    std::function<bool(long status, std::optional<std::uint64_t> length)> on_start;
    // Each piece of the body as it arrives. Returning false stops the transfer.
    std::function<bool(std::span<const std::uint8_t> data)> on_data;
    // Set from any thread to stop the transfer, even while it waits for the server.
    const std::atomic<bool>* cancelled = nullptr;
  };

  virtual ~HttpClient() = default;
  // Follows HTTPS redirections only. Gives the status, or the French reason the transfer
  // failed: unreachable, stopped, or a body shorter than announced.
  virtual Result<long> get(const std::string& url, Handlers& handlers) = 0;
};

// The failures every implementation reports alike.
inline constexpr std::string_view kTransferStopped = "transfert interrompu";
inline constexpr std::string_view kBodyCutShort = "réponse plus courte qu’annoncé";

std::unique_ptr<HttpClient> make_http_client();

}  // namespace vantrel_orvane_lib::platform
