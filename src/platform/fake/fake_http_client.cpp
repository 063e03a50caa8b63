/*
 * Replays scripted HTTP answers through the caller's handlers, without a network. A request is
 * logged, its answer is copied under the lock, and the status, the chunks and the final length
 * check then run without it, so a handler may script further answers. Any scripted status, 404
 * included, is returned as a success; errors stand for transfers that failed or were stopped.
 */
#include "platform/fake/fake_http_client.hpp"

namespace vantrel_orvane_lib::platform::fake {

void FakeHttpClient::script(const std::string& url, Answer answer) {
  std::lock_guard lock(mutex_);
  answers_[url] = std::move(answer);
}

void FakeHttpClient::script_body(const std::string& url, long status, std::string body) {
  // The lock is left to script(), since the mutex is not recursive.
  script(url, Answer{status, {std::move(body)}, std::nullopt, false});
}

std::vector<std::string> FakeHttpClient::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

Result<long> FakeHttpClient::get(const std::string& url, Handlers& handlers) {
  Answer answer;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(url);
    const auto it = answers_.find(url);
    if (it == answers_.end()) return Error{"Couldn't connect to server"};
    answer = it->second;
  }
  std::uint64_t total = 0;
  for (const auto& chunk : answer.chunks) total += chunk.size();
  std::optional<std::uint64_t> announced = answer.announced;
  // A scripted length wins even for a chunked answer; otherwise the sum of the chunks is used.
  if (!announced && !answer.chunked) announced = total;
  const auto cancelled = [&] { return handlers.cancelled != nullptr && handlers.cancelled->load(); };
  if (cancelled()) return Error{std::string(kTransferStopped)};
  if (handlers.on_start && !handlers.on_start(answer.status, announced)) return Error{std::string(kTransferStopped)};
  for (const auto& chunk : answer.chunks) {
    if (cancelled()) return Error{std::string(kTransferStopped)};
    if (chunk.empty()) continue;
    const std::span data(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
    if (handlers.on_data && !handlers.on_data(data)) return Error{std::string(kTransferStopped)};
  }
  // Checked after delivery, as the handler of a broken transfer has already seen data: 10 bytes
  // announced with chunks of 4 and 3 deliver 7, then fail.
  if (announced && total < *announced) return Error{std::string(kBodyCutShort)};
  return answer.status;
}

}  // namespace vantrel_orvane_lib::platform::fake
