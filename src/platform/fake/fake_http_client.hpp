#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/http_client.hpp"

namespace vantrel_orvane_lib::platform::fake {

// Answers from a script per address; an address without one fails as unreachable.
class FakeHttpClient final : public HttpClient {
 public:
  struct Answer {
    long status = 200;
    std::vector<std::string> chunks;
    // The announced length; by default the body's, none for a chunked answer.
    std::optional<std::uint64_t> announced;
    bool chunked = false;
  };

  void script(const std::string& url, Answer answer);
  void script_body(const std::string& url, long status, std::string body);
  std::vector<std::string> requests() const;

  Result<long> get(const std::string& url, Handlers& handlers) override;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<std::string> requests_;
};

}  // namespace vantrel_orvane_lib::platform::fake
