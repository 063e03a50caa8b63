// The loopback login listener over real sockets on 127.0.0.1, with the fake application.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "core/json.hpp"
#include "hub_auth/hub_auth.hpp"
#include "platform/fake/fake_app_handle.hpp"

namespace vantrel_orvane_lib::hub_auth {
namespace {

using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// A client socket connected to the listener's port; -1 when refused.
int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends the bytes and reads the whole reply.
std::string round_trip(std::uint16_t port, std::string_view request) {
  const int fd = connect_to(port);
  if (fd < 0) return "<refused>";
  (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  std::string reply;
  char buffer[1024];
  ssize_t got;
  while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return reply;
}

std::string status_line(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

// What has come on `fd` within `limit` (until the peer closes); nothing came: "".
std::string read_within(int fd, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string reply;
  char buffer[1024];
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return reply;
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return reply;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return reply;
    reply.append(buffer, static_cast<std::size_t>(got));
  }
}

// A pair shaped like the service's tokens (three base64url segments each).
constexpr std::string_view kAccess = "eyJhbGciOiJIUzI1NiJ9.eyJ0eXBlIjoiYWNjZXNzIn0.secret-A_sig";
constexpr std::string_view kRefresh = "eyJhbGciOiJIUzI1NiJ9.eyJ0eXBlIjoicmVmcmVzaCJ9.secret-R_sig";
const std::string kCallback = "/hub-auth/" + std::string(kAccess) + "/" + std::string(kRefresh);
const std::string kDelivered =
    R"({"access_token":")" + std::string(kAccess) + R"(","refresh_token":")" + std::string(kRefresh) + R"("})";

// The status line the callback's GET gets within a few seconds; "" when none came by then.
std::string callback_status(std::uint16_t port) {
  const int fd = connect_to(port);
  if (fd < 0) return "<refused>";
  const std::string request = "GET " + kCallback + " HTTP/1.1\r\n\r\n";
  (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  const std::string answer = read_within(fd, 3s);
  ::close(fd);
  return status_line(answer);
}

// One listener on a port the system chooses, its log lines kept; `adjust` changes its options.
struct Rig {
  fake::FakeAppHandle app;
  std::mutex log_mutex;
  std::vector<std::string> log_lines;
  HubAuthState state;
  std::uint16_t port = 0;

  explicit Rig(const std::function<void(ListenerOptions&)>& adjust = {}) : state(adjusted(adjust)) {}

  ListenerOptions adjusted(const std::function<void(ListenerOptions&)>& adjust) {
    ListenerOptions o = options();
    if (adjust) adjust(o);
    return o;
  }

  ListenerOptions options(std::uint16_t first = 0, std::uint16_t last = 0) {
    ListenerOptions o;
    o.first_port = first;
    o.last_port = last;
    o.log = [this](log::Level, std::string_view message, log::Fields fields) {
      std::string line(message);
      for (const auto& field : fields) line += " " + std::string(field.name) + "=" + field.value;
      std::lock_guard lock(log_mutex);
      log_lines.push_back(line);
    };
    return o;
  }

  void start() {
    auto started = state.start(app);
    ASSERT_TRUE(started.ok()) << started.error().text;
    port = started.value();
  }

  std::vector<std::string> tokens_delivered() {
    std::vector<std::string> out;
    for (const auto& e : app.emitted(kTokensEvent)) out.push_back(e.payload_json);
    return out;
  }

  // Waits for the listener to end on its own (bounded).
  bool ended() {
    for (int i = 0; i < 200 && !state.running_ports().empty(); ++i) std::this_thread::sleep_for(10ms);
    return state.running_ports().empty();
  }
};

TEST(HubAuthDecode, PercentDecoding) {
  const std::pair<std::string, std::string> cases[] = {
      {"a%2Bb+c", "a+b c"}, {"%zz", "%zz"},           {"abc%", "abc%"},        {"abc%4", "abc%4"},
      {"%41%6a", "Aj"},     {"%C3%A9t%C3%A9", "été"}, {"%FF", "\xEF\xBF\xBD"}, {"", ""},
  };
  for (const auto& [segment, decoded] : cases) EXPECT_EQ(percent_decode(segment), decoded) << segment;
}

TEST(HubAuthDecode, RequestTargets) {
  const std::pair<std::string, std::optional<HubAuthTokens>> cases[] = {
      {"GET /hub-auth/abc/def HTTP/1.1\r\nHost: x\r\n\r\n", HubAuthTokens{"abc", "def"}},
      {"GET /hub-auth/abc/def?x=1 HTTP/1.1\r\n", HubAuthTokens{"abc", "def"}},
      {"GET //hub-auth/abc/def/ HTTP/1.1\r\n", HubAuthTokens{"abc", "def"}},
      {"OPTIONS /hub-auth/abc/def HTTP/1.1\r\n", HubAuthTokens{"abc", "def"}},
      {"HEAD \t /hub-auth/a%2Bb+c/%zz/more HTTP/1.1", HubAuthTokens{"a+b c", "%zz"}},
      {"GET\u3000/hub-auth/x/y HTTP/1.1", HubAuthTokens{"x", "y"}},
      {"GET /hub-auth/abc HTTP/1.1\r\n", std::nullopt},
      {"GET /hub-auth/abc/ HTTP/1.1\r\n", std::nullopt},
      {"GET /hub-auth/%/x HTTP/1.1\r\n", HubAuthTokens{"%", "x"}},
      {"GET /hub-auth//def HTTP/1.1\r\n", std::nullopt},
      {"GET /other/abc/def HTTP/1.1\r\n", std::nullopt},
      {"GET\r\n/hub-auth/abc/def", std::nullopt},
      {"GET", std::nullopt},
      {"", std::nullopt},
      {"\xFF\xFE /hub-auth/\xC3/\x80 HTTP/1.1", HubAuthTokens{"\xEF\xBF\xBD", "\xEF\xBF\xBD"}},
  };
  for (const auto& [request, tokens] : cases) EXPECT_EQ(tokens_of_request(request), tokens) << request;
}

TEST(HubAuthDecode, OnlyAGetWithTheTokensFormDelivers) {
  const HubAuthTokens pair{std::string(kAccess), std::string(kRefresh)};
  const std::string tail = " HTTP/1.1\r\n";
  const std::pair<std::string, Examined> cases[] = {
      {"GET " + kCallback + tail, {Answer::Delivered, pair}},
      {"GET " + kCallback + "/more?x=1" + tail, {Answer::Delivered, pair}},
      {"GET /hub-auth/a%2Eb%2Ec/r" + tail, {Answer::Delivered, HubAuthTokens{"a.b.c", "r"}}},
      {"GET /hub-auth/a.b.c/r1.r2" + tail, {Answer::Delivered, HubAuthTokens{"a.b.c", "r1.r2"}}},
      {"OPTIONS " + kCallback + tail, {Answer::WrongMethod, std::nullopt}},
      {"HEAD " + kCallback + tail, {Answer::WrongMethod, std::nullopt}},
      {"get " + kCallback + tail, {Answer::WrongMethod, std::nullopt}},
      {"PUT /other" + tail, {Answer::WrongMethod, std::nullopt}},
      {"GET /hub-auth/%/%" + tail, {Answer::BadTokens, std::nullopt}},
      {"GET /hub-auth/abc/def" + tail, {Answer::BadTokens, std::nullopt}},
      {"GET /hub-auth/a.b/r" + tail, {Answer::BadTokens, std::nullopt}},
      {"GET /hub-auth/a.b.c.d/r" + tail, {Answer::BadTokens, std::nullopt}},
      {"GET /hub-auth/a..c/r" + tail, {Answer::BadTokens, std::nullopt}},
      {"GET /hub-auth/a.b.c./r" + tail, {Answer::BadTokens, std::nullopt}},
      {"GET /hub-auth/a+b.c.d/r" + tail, {Answer::BadTokens, std::nullopt}},
      {"GET /hub-auth/a=.b.c/r" + tail, {Answer::BadTokens, std::nullopt}},
      {"GET /hub-auth/a.b.c/r%20s" + tail, {Answer::BadTokens, std::nullopt}},
      {"GET /hub-auth/a.b.c/.r" + tail, {Answer::BadTokens, std::nullopt}},
      {"GET /hub-auth/a.b.%C3%A9/r" + tail, {Answer::BadTokens, std::nullopt}},
      {"GET /hub-auth/a.b.c" + tail, {Answer::NotFound, std::nullopt}},
      {"GET /other/a.b.c/r" + tail, {Answer::NotFound, std::nullopt}},
      {"GET" + tail, {Answer::NotFound, std::nullopt}},
      {"", {Answer::NotFound, std::nullopt}},
  };
  for (const auto& [request, examined] : cases) EXPECT_EQ(examine_request(request), examined) << request;
}

TEST(HubAuthReply, PagesAndHeaders) {
  const std::string pna = "\r\nAccess-Control-Allow-Private-Network: true\r\n";
  struct Case {
    Answer answer;
    std::string status;
    std::size_t length;
    bool private_network;
  };
  for (const auto& c : std::vector<Case>{{Answer::Delivered, "HTTP/1.1 200 OK", 269, true},
                                         {Answer::BadTokens, "HTTP/1.1 400 Bad Request", 265, true},
                                         {Answer::NotFound, "HTTP/1.1 404 Not Found", 265, true},
                                         {Answer::WrongMethod, "HTTP/1.1 405 Method Not Allowed", 265, false}}) {
    const std::string r = reply(c.answer);
    EXPECT_EQ(status_line(r), c.status);
    EXPECT_THAT(r, HasSubstr("\r\nContent-Length: " + std::to_string(c.length) + "\r\n")) << c.status;
    EXPECT_EQ(r.size() - r.find("\r\n\r\n") - 4, c.length) << c.status;
    EXPECT_THAT(r, HasSubstr(c.answer == Answer::Delivered ? "<h2>Connexion réussie</h2>" : "Aucun jeton reçu."));
    EXPECT_THAT(r, Not(HasSubstr("Access-Control-Allow-Origin"))) << c.status;
    EXPECT_THAT(r, HasSubstr("\r\nContent-Type: text/html; charset=utf-8\r\n")) << c.status;
    EXPECT_THAT(r, HasSubstr("\r\nConnection: close\r\n")) << c.status;
    EXPECT_EQ(r.find(pna) != std::string::npos, c.private_network) << c.status;
  }
  EXPECT_THAT(reply(Answer::WrongMethod), HasSubstr("\r\nAllow: GET\r\n"));
}

TEST(HubAuthListener, DeliversOnceThenBringsTheMainWindowForward) {
  Rig rig;
  rig.start();
  EXPECT_EQ(status_line(round_trip(rig.port, "GET /hub-auth/abc HTTP/1.1\r\n\r\n")), "HTTP/1.1 404 Not Found");
  EXPECT_TRUE(rig.tokens_delivered().empty());
  EXPECT_EQ(rig.state.running_ports(), std::vector<std::uint16_t>{rig.port});

  // A percent-encoded dot is decoded; the browser's headers follow the request line.
  std::string encoded = kCallback;
  encoded.replace(encoded.find('.'), 1, "%2E");
  const std::string answer =
      round_trip(rig.port, "GET " + encoded + "?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n");
  EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK");
  ASSERT_TRUE(rig.app.wait_for(kTokensEvent, 1, 2000));
  EXPECT_EQ(rig.tokens_delivered(), std::vector<std::string>{kDelivered});
  EXPECT_EQ(rig.app.emitted(kTokensEvent)[0].target, "");
  // The listener has ended, its main-loop task queued: the port is free, the next request
  // finds nobody.
  EXPECT_TRUE(rig.ended());
  rig.app.pump();
  EXPECT_EQ(rig.app.window_calls(), (std::vector<std::string>{"show:main", "focus:main"}));
  EXPECT_EQ(round_trip(rig.port, "GET " + kCallback + " HTTP/1.1\r\n"), "<refused>");
  std::lock_guard lock(rig.log_mutex);
  ASSERT_FALSE(rig.log_lines.empty());
  for (const auto& line : rig.log_lines) {
    EXPECT_THAT(line, Not(HasSubstr("secret"))) << line;
    EXPECT_THAT(line, HasSubstr("port=" + std::to_string(rig.port))) << line;
  }
  EXPECT_THAT(rig.log_lines, ::testing::Contains(HasSubstr("delivered=true")));
}

// What the probe of the listener sent: a browser's preflight or another method with a valid
// pair, and pairs that are not the service's tokens. None delivers, none tells a preflight that
// the private network may be reached, and the real callback still comes through after them.
TEST(HubAuthListener, ProbesDeliverNothingAndTheListenerGoesOn) {
  Rig rig;
  rig.start();
  const std::string pna = "Access-Control-Allow-Private-Network";
  struct Probe {
    std::string request;
    std::string status;
    bool private_network_header;
  };
  const std::vector<Probe> probes = {
      {"OPTIONS " + kCallback +
           " HTTP/1.1\r\nOrigin: https://elsewhere.example\r\n"
           "Access-Control-Request-Method: GET\r\nAccess-Control-Request-Private-Network: true\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed", false},
      {"HEAD " + kCallback + " HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", false},
      {"POST " + kCallback + " HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", false},
      {"get " + kCallback + " HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", false},
      {"GET /hub-auth/%/% HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
      {"GET /hub-auth/abc/def HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
      {"GET /hub-auth/" + std::string(kAccess) + "/% HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
      {"GET /hub-auth/abc HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", true},
  };
  for (const auto& probe : probes) {
    const std::string answer = round_trip(rig.port, probe.request);
    EXPECT_EQ(status_line(answer), probe.status) << probe.request;
    EXPECT_EQ(answer.find(pna) != std::string::npos, probe.private_network_header) << probe.request;
    EXPECT_THAT(answer, HasSubstr("Aucun jeton reçu.")) << probe.request;
  }
  EXPECT_TRUE(rig.tokens_delivered().empty());
  EXPECT_EQ(rig.state.running_ports(), std::vector<std::uint16_t>{rig.port});
  EXPECT_EQ(status_line(round_trip(rig.port, "GET " + kCallback + " HTTP/1.1\r\n\r\n")), "HTTP/1.1 200 OK");
  ASSERT_TRUE(rig.app.wait_for(kTokensEvent, 1, 2000));
  EXPECT_EQ(rig.tokens_delivered(), std::vector<std::string>{kDelivered});
}

TEST(HubAuthListener, WithoutAMainWindowStillDelivers) {
  Rig rig;
  rig.app.set_windows({"overlay"});
  rig.start();
  EXPECT_EQ(status_line(round_trip(rig.port, "GET " + kCallback + " HTTP/1.1\r\n")), "HTTP/1.1 200 OK");
  ASSERT_TRUE(rig.app.wait_for(kTokensEvent, 1, 2000));
  EXPECT_TRUE(rig.ended());
  rig.app.pump();
  EXPECT_TRUE(rig.app.window_calls().empty());
}

TEST(HubAuthListener, MalformedRequestsNeverEndTheListener) {
  Rig rig;
  rig.start();
  const std::string bad[] = {
      "GET\r\n",
      std::string("GET /hub-auth/") + std::string(9000, 'a') + "/b HTTP/1.1\r\n",
      "\xFF\xFE\xFD\r\n",
      "GET /hub-auth/abc%\r\n",
      "",
      "POST /other HTTP/1.1\r\n",
  };
  for (int i = 0; i < 40; ++i) {
    const std::string& request = bad[static_cast<std::size_t>(i) % std::size(bad)];
    EXPECT_THAT(round_trip(rig.port, request), HasSubstr("Aucun jeton reçu.")) << i;
  }
  EXPECT_TRUE(rig.tokens_delivered().empty());
  EXPECT_EQ(status_line(round_trip(rig.port, "GET " + kCallback + " HTTP/1.1\r\n")), "HTTP/1.1 200 OK");
  ASSERT_TRUE(rig.app.wait_for(kTokensEvent, 1, 2000));
}

// Connections are served side by side: a client that stays silent, or sends half a line, never
// holds up the callback behind it (the time limit of a connection is far beyond this test).
TEST(HubAuthListener, IdleAndSlowConnectionsNeverDelayTheCallback) {
  Rig rig([](ListenerOptions& o) { o.connection_limit = std::chrono::minutes(1); });
  rig.start();
  const int idle = connect_to(rig.port);
  const int slow = connect_to(rig.port);
  ASSERT_GE(idle, 0);
  ASSERT_GE(slow, 0);
  (void)!::send(slow, "GET /hub-a", 10, MSG_NOSIGNAL);
  std::this_thread::sleep_for(100ms);

  EXPECT_EQ(callback_status(rig.port), "HTTP/1.1 200 OK");
  EXPECT_TRUE(rig.app.wait_for(kTokensEvent, 1, 2000));
  // Neither got an answer: they were still waiting when the callback was served.
  for (const int fd : {idle, slow}) {
    char byte = 0;
    EXPECT_LE(::recv(fd, &byte, 1, MSG_DONTWAIT), 0);
    ::close(fd);
  }
}

// More silent clients than may be open at once: the oldest make room, and the callback is still
// answered.
TEST(HubAuthListener, ACrowdOfSilentClientsNeverKeepsTheCallbackOut) {
  Rig rig([](ListenerOptions& o) { o.connection_limit = std::chrono::minutes(1); });
  rig.start();
  std::vector<int> crowd;
  for (std::size_t i = 0; i < kMaxOpenConnections + 8; ++i) {
    crowd.push_back(connect_to(rig.port));
    ASSERT_GE(crowd.back(), 0) << i;
  }
  std::this_thread::sleep_for(200ms);
  // The first ones were closed with the failure page to make room.
  EXPECT_EQ(status_line(read_within(crowd.front(), 2s)), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(callback_status(rig.port), "HTTP/1.1 200 OK");
  EXPECT_TRUE(rig.app.wait_for(kTokensEvent, 1, 2000));
  for (const int fd : crowd) ::close(fd);
}

TEST(HubAuthListener, EndsWhenTheCallbackDoesNotComeInTime) {
  Rig rig([](ListenerOptions& o) { o.wait_limit = 300ms; });
  rig.start();
  EXPECT_EQ(status_line(round_trip(rig.port, "GET /hub-auth/%/% HTTP/1.1\r\n")), "HTTP/1.1 400 Bad Request");
  EXPECT_TRUE(rig.ended());
  EXPECT_EQ(round_trip(rig.port, "GET " + kCallback + " HTTP/1.1\r\n"), "<refused>");
  EXPECT_TRUE(rig.tokens_delivered().empty());
  std::lock_guard lock(rig.log_mutex);
  EXPECT_THAT(rig.log_lines, ::testing::Contains(HasSubstr("status=400")));
  EXPECT_THAT(rig.log_lines, ::testing::Contains(AllOf(HasSubstr("écoute terminée"), HasSubstr("delivered=false"))));
}

TEST(HubAuthListener, TakesTheNextPortWhenOneIsTaken) {
  // Another program holds 5170.
  const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // As the listener does: the earlier tests' connections to 5170 may linger in TIME-WAIT.
  const int yes = 1;
  ::setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kFirstPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << "5170 is in use";
  ASSERT_EQ(::listen(other, 1), 0);

  fake::FakeAppHandle app;
  HubAuthState state;
  auto first = state.start(app);
  ASSERT_TRUE(first.ok()) << first.error().text;
  EXPECT_EQ(first.value(), kFirstPort + 1);
  // A login still waiting keeps its port: the next one gets the port after.
  auto second = state.start(app);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value(), kFirstPort + 2);
  ::close(other);
  EXPECT_TRUE(state.stop_all(std::chrono::steady_clock::now() + 2s));
  EXPECT_TRUE(state.running_ports().empty());
}

TEST(HubAuthListener, NoFreePortFailsWithItsText) {
  Rig rig;
  rig.start();
  HubAuthState full(rig.options(rig.port, rig.port));
  auto again = full.start(rig.app);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().text, "Aucun port libre dans la plage 5170-5179");
}

TEST(HubAuthListener, StoppingEndsWaitingListenersAndFreesTheirPorts) {
  Rig rig;
  rig.start();
  const int idle = connect_to(rig.port);  // the listener is reading this one
  ASSERT_GE(idle, 0);
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(rig.state.stop_all(std::chrono::steady_clock::now() + 2s));
  ::close(idle);
  EXPECT_EQ(round_trip(rig.port, "GET /hub-auth/a/b HTTP/1.1\r\n"), "<refused>");
  EXPECT_TRUE(rig.tokens_delivered().empty());
}

}  // namespace
}  // namespace vantrel_orvane_lib::hub_auth
