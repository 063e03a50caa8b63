#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_handle.hpp"
#include "core/log.hpp"
#include "core/result.hpp"

// The loopback end of the login at the account portal: the browser's callback page hands the
// token pair to a small HTTP listener on 127.0.0.1, which passes it to every window as
// "hub-auth-tokens" and brings the main window forward.
namespace vantrel_orvane_lib::hub_auth {

inline constexpr std::string_view kTokensEvent = "hub-auth-tokens";
inline constexpr std::uint16_t kFirstPort = 5170;
inline constexpr std::uint16_t kLastPort = 5179;
// At most this many connections are open at once; a new one then closes the oldest, so a crowd
// of silent clients never keeps the callback out.
inline constexpr std::size_t kMaxOpenConnections = 32;
// A connection is read up to the end of its first line, at most this much.
inline constexpr std::size_t kMaxRequestBytes = 8192;

struct HubAuthTokens {
  std::string access_token;
  std::string refresh_token;
  bool operator==(const HubAuthTokens&) const = default;
};

// "+" is a space, "%" and two hex digits a byte, any other "%" stays; then UTF-8 with invalid
// sequences replaced.
std::string percent_decode(std::string_view segment);

// The pair a request names: first line, second word, "hub-auth/<access>/<refresh>" after any
// leading slashes and before any "?". Nothing for anything else; the method is not looked at.
std::optional<HubAuthTokens> tokens_of_request(std::string_view request);

// Whether the pair has the form of the service's tokens: the access token three base64url
// segments joined by dots, the refresh token one or more.
bool has_token_form(const HubAuthTokens& tokens);

// What a request gets: only a GET whose pair has the tokens' form delivers it.
enum class Answer { Delivered, BadTokens, NotFound, WrongMethod };
struct Examined {
  Answer answer = Answer::NotFound;
  std::optional<HubAuthTokens> tokens;  // set when delivered
  bool operator==(const Examined&) const = default;
};
Examined examine_request(std::string_view request);

// The whole HTTP reply: 200 with the success page; 400, 404 or 405 with the failure page.
std::string reply(Answer answer);

struct ListenerOptions {
  // Ports tried in increasing order; {0, 0} lets the system choose one.
  std::uint16_t first_port = kFirstPort;
  std::uint16_t last_port = kLastPort;
  // How long one connection may take to send its first line; a silent one counts as empty.
  std::chrono::milliseconds connection_limit{5000};
  // How long a listener waits for the callback before it ends and frees its port.
  std::chrono::milliseconds wait_limit{std::chrono::minutes(10)};
  // Where the listeners' log lines go; the process log when empty.
  std::function<void(log::Level, std::string_view message, log::Fields fields)> log;
};

// One per application. Each started listener runs on its own thread, serving its connections
// side by side, until it has delivered a pair, its wait limit passed, its accept failed, or the
// state stops it. Requests that deliver nothing never end it.
class HubAuthState {
 public:
  explicit HubAuthState(ListenerOptions options = {});
  ~HubAuthState();  // stops the listeners, waiting a moment for their threads
  HubAuthState(const HubAuthState&) = delete;
  HubAuthState& operator=(const HubAuthState&) = delete;

  // Binds the first free port of the range on 127.0.0.1 and starts its listener.
  Result<std::uint16_t> start(shell::AppHandle& app);

  // Ends every listener; true when all their threads ended by `deadline` (the others are left
  // to end on their own).
  bool stop_all(std::chrono::steady_clock::time_point deadline);

  // Ports of the listeners still running.
  std::vector<std::uint16_t> running_ports();

  struct Listener;

 private:
  void reap_finished();

  ListenerOptions options_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Listener>> listeners_;
};

Result<std::uint16_t> start_hub_listener(shell::AppHandle& app, HubAuthState& state);

}  // namespace vantrel_orvane_lib::hub_auth
