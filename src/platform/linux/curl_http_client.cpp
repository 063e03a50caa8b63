/*
 * Fetches a URL with libcurl and streams the body to the caller's handlers. Each get() is one
 * blocking transfer on its own easy handle, and a Transfer on its stack links the callbacks:
 * on_write announces the response before passing on the first bytes, on_progress polls the cancel
 * flag. Both can set stopped, which get() checks before the curl code to tell a wanted stop from a
 * failure.
 */
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/http_client.hpp"

namespace vantrel_orvane_lib::platform::linux_impl {

namespace {

struct EasyCloser {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

struct Transfer {
  CURL* easy = nullptr;
  HttpClient::Handlers* handlers = nullptr;
  bool started = false;
  bool stopped = false;

  bool start() {
    // Later calls return here, so on_start runs at most once per transfer, whether on_write or
    // get() comes first.
    if (started) return true;
    started = true;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // libcurl reports -1 when the length is unknown; the handlers then get an empty optional,
    // while a real 0 is passed on as 0.
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::optional<std::uint64_t> announced;
    if (length >= 0) announced = static_cast<std::uint64_t>(length);
    if (handlers->on_start && !handlers->on_start(status, announced)) stopped = true;
    return !stopped;
  }
};

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Returning a count other than n makes libcurl end the transfer with a write error.
  if (!transfer->start()) return 0;
  if (transfer->handlers->on_data &&
      !transfer->handlers->on_data(std::span(reinterpret_cast<const std::uint8_t*>(data), n))) {
    transfer->stopped = true;
    return 0;
  }
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  const auto* cancelled = transfer->handlers->cancelled;
  if (cancelled != nullptr && cancelled->load()) {
    transfer->stopped = true;
    return 1;
  }
  return 0;
}

class CurlHttpClient final : public HttpClient {
 public:
  Result<long> get(const std::string& url, Handlers& handlers) override {
    std::unique_ptr<CURL, EasyCloser> easy(curl_easy_init());
    if (!easy) return Error{"client HTTP indisponible"};
    Transfer transfer{easy.get(), &handlers};
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    // The first address may be plain http, but a redirect is followed only to https.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 20L);
    // A server that stops sending for a minute is given up.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    // libcurl calls on_progress only with this set to 0; otherwise the cancel flag would go
    // unread.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode code = curl_easy_perform(e);
    if (transfer.stopped) return Error{std::string(kTransferStopped)};
    if (code == CURLE_PARTIAL_FILE) return Error{std::string(kBodyCutShort)};
    if (code != CURLE_OK) return Error{std::string(curl_easy_strerror(code))};
    // An empty body never reaches on_write, so on_start is called from here and can still refuse.
    if (!transfer.start()) return Error{std::string(kTransferStopped)};
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    // An HTTP error such as 404 is returned as a status, not as an Error.
    return status;
  }
};

}  // namespace

std::unique_ptr<HttpClient> make_curl_http_client() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return std::make_unique<CurlHttpClient>();
}

}  // namespace vantrel_orvane_lib::platform::linux_impl
