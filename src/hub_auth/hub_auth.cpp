#include "hub_auth/hub_auth.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <system_error>
#include <thread>
#include <utility>

#include "core/json.hpp"
#include "core/utf8.hpp"
#include "hub_auth/texts.hpp"

namespace vantrel_orvane_lib::hub_auth {

namespace {

constexpr std::string_view kTarget = "vantrel_orvane_lib::hub_auth";
// Room for a burst of connections made before the listener's thread takes them.
constexpr int kListenBacklog = 2 * static_cast<int>(kMaxOpenConnections);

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

// The first two white-space-separated words of the text, if there are two.
std::optional<std::pair<utf8::Chars, utf8::Chars>> first_two_words(utf8::CharsView line) {
  std::array<utf8::Chars, 2> words;
  std::size_t i = 0;
  for (auto& word : words) {
    while (i < line.size() && is_space(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    if (start == i) return std::nullopt;
    word = utf8::Chars(line.substr(start, i - start));
  }
  return std::pair{std::move(words[0]), std::move(words[1])};
}

// The method and the target of the request's first line (the text up to the first line feed,
// without a carriage return just before it).
std::optional<std::pair<std::string, std::string>> request_line(std::string_view request) {
  const utf8::Chars text = utf8::decode(request);
  utf8::CharsView line(text);
  if (line.empty()) return std::nullopt;
  if (const auto end = line.find(U'\n'); end != utf8::CharsView::npos) {
    line = line.substr(0, end);
    if (!line.empty() && line.back() == U'\r') line.remove_suffix(1);
  }
  const auto words = first_two_words(line);
  if (!words) return std::nullopt;
  return std::pair{utf8::encode(words->first), utf8::encode(words->second)};
}

std::optional<HubAuthTokens> tokens_of_target(std::string_view path) {
  path = path.substr(0, path.find('?'));
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const auto segments = split(path, '/');
  if (segments.size() < 3 || segments[0] != "hub-auth") return std::nullopt;
  HubAuthTokens tokens{percent_decode(segments[1]), percent_decode(segments[2])};
  if (tokens.access_token.empty() || tokens.refresh_token.empty()) return std::nullopt;
  return tokens;
}

bool is_base64url(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The number of non-empty base64url segments joined by dots that make up `token`; 0 when it is
// anything else.
std::size_t base64url_segments(std::string_view token) {
  std::size_t count = 0;
  for (const std::string_view segment : split(token, '.')) {
    if (segment.empty() || !std::all_of(segment.begin(), segment.end(), is_base64url)) return 0;
    ++count;
  }
  return count;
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
  const auto line = request_line(request);
  if (!line) return std::nullopt;
  return tokens_of_target(line->second);
}

bool has_token_form(const HubAuthTokens& tokens) {
  return base64url_segments(tokens.access_token) == 3 && base64url_segments(tokens.refresh_token) >= 1;
}

Examined examine_request(std::string_view request) {
  const auto line = request_line(request);
  if (!line) return {Answer::NotFound, std::nullopt};
  // A browser's preflight (OPTIONS), HEAD or any other method is never a delivery.
  if (line->first != "GET") return {Answer::WrongMethod, std::nullopt};
  auto tokens = tokens_of_target(line->second);
  if (!tokens) return {Answer::NotFound, std::nullopt};
  if (!has_token_form(*tokens)) return {Answer::BadTokens, std::nullopt};
  return {Answer::Delivered, std::move(tokens)};
}

std::string reply(Answer answer) {
  const bool delivered = answer == Answer::Delivered;
  const std::string_view page = delivered ? texts::kSuccessPage : texts::kFailurePage;
  std::string out = "HTTP/1.1 ";
  switch (answer) {
    case Answer::Delivered: out += "200 OK"; break;
    case Answer::BadTokens: out += "400 Bad Request"; break;
    case Answer::NotFound: out += "404 Not Found"; break;
    case Answer::WrongMethod: out += "405 Method Not Allowed\r\nAllow: GET"; break;
  }
  out += "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  out += std::to_string(page.size());
  out += "\r\nConnection: close\r\n";
  // No Access-Control-Allow-Origin: the callback page's requests never read the answer, and
  // without it no other page can read one either. The private network is granted to the
  // callback's GET only, never to a preflight.
  if (answer != Answer::WrongMethod) out += "Access-Control-Allow-Private-Network: true\r\n";
  out += "\r\n";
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

// One accepted connection: what it has sent so far, and until when it may send its first line.
struct Connection {
  int fd = -1;
  Clock::time_point deadline;
  std::string bytes;
};

// Reads what the connection has sent; true once the request is complete: its first line, the
// size limit, the end of the stream or a read failure.
bool read_more(Connection& connection) {
  char buffer[2048];
  while (true) {
    const auto want = std::min(sizeof buffer, kMaxRequestBytes - connection.bytes.size());
    const ssize_t got = ::recv(connection.fd, buffer, want, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    if (got <= 0) return true;
    connection.bytes.append(buffer, static_cast<std::size_t>(got));
    if (connection.bytes.size() >= kMaxRequestBytes || connection.bytes.find('\n') != std::string::npos) return true;
  }
}

// The reply goes out without waiting: it fits the empty send buffer of a new connection, and a
// client that does not take it loses it. What the client sent after its first line is drained
// first, so that closing does not reset the connection before the reply is read.
void answer_and_close(int connection, Answer answer) {
  const std::string bytes = reply(answer);
  std::string_view rest(bytes);
  while (!rest.empty()) {
    const ssize_t sent = ::send(connection, rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  ::shutdown(connection, SHUT_WR);
  char sink[4096];
  for (int i = 0; i < 16 && ::recv(connection, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
  }
  ::close(connection);
}

bool accept_failure_is_transient(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED || error == EPROTO;
}

int status_of(Answer answer) {
  switch (answer) {
    case Answer::Delivered: return 200;
    case Answer::BadTokens: return 400;
    case Answer::NotFound: return 404;
    case Answer::WrongMethod: return 405;
  }
  return 404;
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

// One thread polls the listening socket, the wake pipe and every open connection, so that a
// silent or slow client never holds up another; nothing in the loop blocks.
void run_hub_auth_listener(Listener& listener, shell::AppHandle& app, const ListenerOptions& options) {
  const auto report = [&](log::Level level, std::string_view message, log::Fields fields) {
    if (options.log) {
      options.log(level, message, fields);
    } else {
      log::write(level, kTarget, message, fields);
    }
  };
  bool delivered = false;
  // Answers a connection from what it sent; true when that delivered the pair.
  const auto serve = [&](const Connection& connection) {
    const Examined examined = examine_request(connection.bytes);
    answer_and_close(connection.fd, examined.answer);
    if (!examined.tokens) {
      report(log::Level::Debug, texts::kRefused,
             {{"port", listener.port}, {"delivered", false}, {"status", status_of(examined.answer)}});
      return false;
    }
    report(log::Level::Info, texts::kDelivered, {{"port", listener.port}, {"delivered", true}});
    try {
      deliver(app, *examined.tokens);
    } catch (...) {
      // an emission failure leaves the user to try again
    }
    return true;
  };

  const auto wait_end = Clock::now() + options.wait_limit;
  std::deque<Connection> open;  // oldest first
  std::vector<pollfd> fds;
  while (!delivered) {
    const auto now = Clock::now();
    // A connection past its limit is answered with what it sent.
    for (auto it = open.begin(); it != open.end() && !delivered;) {
      if (it->deadline > now) {
        ++it;
        continue;
      }
      delivered = serve(*it);
      it = open.erase(it);
    }
    if (delivered || now >= wait_end) break;

    auto next = wait_end;
    for (const auto& connection : open) next = std::min(next, connection.deadline);
    const auto timeout =
        std::clamp<long long>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count(), 0, 60'000);
    fds.assign({{listener.wake_read, POLLIN, 0}, {listener.socket, POLLIN, 0}});
    for (const auto& connection : open) fds.push_back({connection.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), static_cast<int>(timeout)) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) break;  // stopped

    // Requests first, so that a burst of new connections never pushes out one that has spoken.
    std::size_t index = 2;
    for (auto it = open.begin(); it != open.end() && !delivered; ++index) {
      if (fds[index].revents == 0 || !read_more(*it)) {
        ++it;
        continue;
      }
      delivered = serve(*it);
      it = open.erase(it);
    }
    if (delivered || fds[1].revents == 0) continue;

    // What is waiting is taken at once, a bounded batch, so that the system's queue never fills.
    bool accept_failed = false;
    for (int batch = 0; batch < 16; ++batch) {
      const int accepted = ::accept4(listener.socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (accepted < 0) {
        accept_failed = !accept_failure_is_transient(errno);
        break;
      }
      if (open.size() >= kMaxOpenConnections) {
        answer_and_close(open.front().fd, Answer::NotFound);
        open.pop_front();
      }
      open.push_back({accepted, Clock::now() + options.connection_limit, {}});
    }
    if (accept_failed) break;
  }
  for (const auto& connection : open) ::close(connection.fd);
  report(log::Level::Info, texts::kEnded, {{"port", listener.port}, {"delivered", delivered}});
}

// The listening socket on 127.0.0.1 and the first port of the range that binds.
Result<std::pair<int, std::uint16_t>> bind_loopback(const ListenerOptions& options) {
  for (unsigned port = options.first_port; port <= options.last_port; ++port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) continue;
    // A port left in TIME_WAIT by the previous login is free again; a listening one is not.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, kListenBacklog) == 0) {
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
