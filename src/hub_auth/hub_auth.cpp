#include "hub_auth/hub_auth.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "core/json.hpp"
#include "core/utf8.hpp"
#include "hub_auth/texts.hpp"

namespace vantrel_orvane_lib::hub_auth {

namespace {

constexpr std::string_view kTarget = "vantrel_orvane_lib::hub_auth";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The second white-space-separated word of the text, if any.
std::optional<utf8::Chars> second_word(utf8::CharsView line) {
  std::size_t i = 0;
  for (int word = 0; word < 2; ++word) {
    while (i < line.size() && is_space(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    if (start == i) return std::nullopt;
    if (word == 1) return utf8::Chars(line.substr(start, i - start));
  }
  return std::nullopt;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

std::string percent_decode(std::string_view segment) {
  std::string bytes;
  bytes.reserve(segment.size());
  for (std::size_t i = 0; i < segment.size(); ++i) {
    const char c = segment[i];
    if (c == '+') {
      bytes.push_back(' ');
    } else if (c == '%' && i + 2 < segment.size() && hex_value(segment[i + 1]) >= 0 && hex_value(segment[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(segment[i + 1]) * 16 + hex_value(segment[i + 2])));
      i += 2;
    } else {
      bytes.push_back(c);
    }
  }
  return utf8::encode(utf8::decode(bytes));
}

std::optional<HubAuthTokens> tokens_of_request(std::string_view request) {
  const utf8::Chars text = utf8::decode(request);
  utf8::CharsView line(text);
  if (line.empty()) return std::nullopt;
  if (const auto end = line.find(U'\n'); end != utf8::CharsView::npos) {
    line = line.substr(0, end);
    if (!line.empty() && line.back() == U'\r') line.remove_suffix(1);
  }
  const auto word = second_word(line);
  if (!word) return std::nullopt;
  const std::string target = utf8::encode(*word);
  std::string_view path(target);
  path = path.substr(0, path.find('?'));
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const auto segments = split(path, '/');
  if (segments.size() < 3 || segments[0] != "hub-auth") return std::nullopt;
  HubAuthTokens tokens{percent_decode(segments[1]), percent_decode(segments[2])};
  if (tokens.access_token.empty() || tokens.refresh_token.empty()) return std::nullopt;
  return tokens;
}

std::string reply(bool delivered) {
  const std::string_view page = delivered ? texts::kSuccessPage : texts::kFailurePage;
  // No Access-Control-Allow-Origin: the callback page's requests never read the answer, and
  // without it no other page can read one either.
  std::string out = delivered ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found";
  out += "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  out += std::to_string(page.size());
  out += "\r\nConnection: close\r\nAccess-Control-Allow-Private-Network: true\r\n\r\n";
  out += page;
  return out;
}

// A running listener: its socket, the pipe that wakes it to stop, and its thread.
struct HubAuthState::Listener {
  int socket = -1;
  int wake_read = -1;
  int wake_write = -1;
  std::uint16_t port = 0;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable ended_cv;
  bool ended = false;

  ~Listener() {
    for (int fd : {socket, wake_read, wake_write}) {
      if (fd >= 0) ::close(fd);
    }
  }
  void wake() const {
    const char byte = 1;
    (void)!::write(wake_write, &byte, 1);
  }
  bool wait_ended(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex);
    return ended_cv.wait_until(lock, deadline, [this] { return ended; });
  }
};

namespace {

using Listener = HubAuthState::Listener;
using Clock = std::chrono::steady_clock;

enum class Wait { Ready, Woken, TimedOut, Failed };

// Waits for `fd` to be readable, the wake pipe, or the deadline (none: forever).
Wait wait_readable(int fd, int wake, std::optional<Clock::time_point> deadline) {
  while (true) {
    int timeout = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) return Wait::TimedOut;
      timeout = static_cast<int>(std::min<long long>(left, 60'000));
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    const int n = ::poll(fds, 2, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Wait::Failed;
    }
    if (fds[1].revents != 0) return Wait::Woken;
    if (fds[0].revents != 0) return Wait::Ready;
  }
}

// The first line of the connection (or as much as came), within the limit; nothing when the
// listener is told to stop meanwhile.
std::optional<std::string> read_first_line(int connection, int wake, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string bytes;
  char buffer[2048];
  while (bytes.size() < kMaxRequestBytes && bytes.find('\n') == std::string::npos) {
    const Wait waited = wait_readable(connection, wake, deadline);
    if (waited == Wait::Woken) return std::nullopt;
    if (waited != Wait::Ready) break;
    const auto want = std::min(sizeof buffer, kMaxRequestBytes - bytes.size());
    const ssize_t got = ::recv(connection, buffer, want, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

void send_all(int connection, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

void deliver(shell::AppHandle& app, const HubAuthTokens& tokens) {
  const Json payload = {{"access_token", tokens.access_token}, {"refresh_token", tokens.refresh_token}};
  app.emit(kTokensEvent, payload.dump());
  app.run_on_main([&app] {
    if (!app.has_window("main")) return;
    app.show_window("main");
    app.focus_window("main");
  });
}

void run_hub_auth_listener(Listener& listener, shell::AppHandle& app, const ListenerOptions& options) {
  const auto report = [&](log::Level level, std::string_view message, log::Fields fields) {
    if (options.log) {
      options.log(level, message, fields);
    } else {
      log::write(level, kTarget, message, fields);
    }
  };
  bool delivered = false;
  for (int served = 0; served < kMaxConnections && !delivered; ++served) {
    if (wait_readable(listener.socket, listener.wake_read, std::nullopt) != Wait::Ready) break;
    const int connection = ::accept4(listener.socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) break;
    const auto request = read_first_line(connection, listener.wake_read, options.connection_limit);
    if (!request) {
      ::close(connection);
      break;
    }
    const auto tokens = tokens_of_request(*request);
    send_all(connection, reply(tokens.has_value()));
    ::close(connection);
    if (tokens) {
      report(log::Level::Info, texts::kDelivered, {{"port", listener.port}, {"delivered", true}});
      try {
        deliver(app, *tokens);
      } catch (...) {
        // an emission failure leaves the user to try again
      }
      delivered = true;
    } else {
      report(log::Level::Debug, texts::kRefused, {{"port", listener.port}, {"delivered", false}});
    }
  }
  report(log::Level::Info, texts::kEnded, {{"port", listener.port}, {"delivered", delivered}});
}

// The listening socket on 127.0.0.1 and the first port of the range that binds.
Result<std::pair<int, std::uint16_t>> bind_loopback(const ListenerOptions& options) {
  for (unsigned port = options.first_port; port <= options.last_port; ++port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    // A port left in TIME_WAIT by the previous login is free again; a listening one is not.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 16) == 0) {
      sockaddr_in bound{};
      socklen_t length = sizeof bound;
      if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        const std::string text = std::system_category().message(errno);
        ::close(fd);
        return Error{text};
      }
      return std::pair{fd, ntohs(bound.sin_port)};
    }
    ::close(fd);
  }
  return Error{std::string(texts::kNoFreePort)};
}

}  // namespace

HubAuthState::HubAuthState(ListenerOptions options) : options_(std::move(options)) {}

HubAuthState::~HubAuthState() {
  if (!stop_all(Clock::now() + std::chrono::seconds(1))) {
    // Threads that did not end keep their own share of the listener.
    std::lock_guard lock(mutex_);
    for (auto& listener : listeners_) {
      if (listener->thread.joinable()) listener->thread.detach();
    }
  }
}

Result<std::uint16_t> HubAuthState::start(shell::AppHandle& app) {
  reap_finished();
  auto bound = bind_loopback(options_);
  if (!bound) return bound.error();
  auto listener = std::make_shared<Listener>();
  listener->socket = bound.value().first;
  listener->port = bound.value().second;
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) return Error{std::system_category().message(errno)};
  listener->wake_read = wake[0];
  listener->wake_write = wake[1];
  try {
    listener->thread = std::thread([listener, &app, options = options_] {
      run_hub_auth_listener(*listener, app, options);
      std::lock_guard lock(listener->mutex);
      // The port is free again as soon as the listener ends.
      ::close(std::exchange(listener->socket, -1));
      listener->ended = true;
      listener->ended_cv.notify_all();
    });
  } catch (const std::system_error& error) {
    log::warn(kTarget, texts::kThreadFailed);
    return Error{error.what()};
  }
  log::info(kTarget, texts::kListening, {{"port", listener->port}});
  std::lock_guard lock(mutex_);
  listeners_.push_back(std::move(listener));
  return listeners_.back()->port;
}

bool HubAuthState::stop_all(Clock::time_point deadline) {
  std::vector<std::shared_ptr<Listener>> stopping;
  {
    std::lock_guard lock(mutex_);
    stopping = listeners_;
  }
  for (auto& listener : stopping) listener->wake();
  bool all = true;
  for (auto& listener : stopping) all = listener->wait_ended(deadline) && all;
  reap_finished();
  return all;
}

std::vector<std::uint16_t> HubAuthState::running_ports() {
  reap_finished();
  std::lock_guard lock(mutex_);
  std::vector<std::uint16_t> ports;
  for (auto& listener : listeners_) ports.push_back(listener->port);
  return ports;
}

void HubAuthState::reap_finished() {
  std::vector<std::shared_ptr<Listener>> finished;
  {
    std::lock_guard lock(mutex_);
    auto split_at = std::stable_partition(listeners_.begin(), listeners_.end(), [](auto& listener) {
      std::lock_guard inner(listener->mutex);
      return !listener->ended;
    });
    finished.assign(split_at, listeners_.end());
    listeners_.erase(split_at, listeners_.end());
  }
  for (auto& listener : finished) {
    if (listener->thread.joinable()) listener->thread.join();
  }
}

Result<std::uint16_t> start_hub_listener(shell::AppHandle& app, HubAuthState& state) { return state.start(app); }

}  // namespace vantrel_orvane_lib::hub_auth
