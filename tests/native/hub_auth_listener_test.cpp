// The loopback login listener over real sockets on 127.0.0.1, with the fake application.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/json.hpp"
#include "hub_auth/hub_auth.hpp"
#include "platform/fake/fake_app_handle.hpp"

namespace vantrel_orvane_lib::hub_auth {
namespace {

using namespace std::chrono_literals;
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

// One listener on a port the system chooses, its log lines kept.
struct Rig {
  fake::FakeAppHandle app;
  std::mutex log_mutex;
  std::vector<std::string> log_lines;
  HubAuthState state{options()};
  std::uint16_t port = 0;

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

TEST(HubAuthReply, PagesAndHeaders) {
  const std::string ok = reply(true);
  const std::string failed = reply(false);
  EXPECT_EQ(status_line(ok), "HTTP/1.1 200 OK");
  EXPECT_THAT(ok, HasSubstr("\r\nContent-Length: 269\r\n"));
  EXPECT_EQ(ok.size() - ok.find("\r\n\r\n") - 4, 269u);
  EXPECT_THAT(ok, HasSubstr("<h2>Connexion réussie</h2>"));
  EXPECT_EQ(status_line(failed), "HTTP/1.1 404 Not Found");
  EXPECT_THAT(failed, HasSubstr("\r\nContent-Length: 265\r\n"));
  EXPECT_EQ(failed.size() - failed.find("\r\n\r\n") - 4, 265u);
  for (const auto& r : {ok, failed}) {
    EXPECT_THAT(r, Not(HasSubstr("Access-Control-Allow-Origin")));
    EXPECT_THAT(r, HasSubstr("\r\nContent-Type: text/html; charset=utf-8\r\n"));
    EXPECT_THAT(r, HasSubstr("\r\nConnection: close\r\nAccess-Control-Allow-Private-Network: true\r\n\r\n"));
  }
}

TEST(HubAuthListener, DeliversOnceThenBringsTheMainWindowForward) {
  Rig rig;
  rig.start();
  EXPECT_EQ(status_line(round_trip(rig.port, "GET /hub-auth/abc HTTP/1.1\r\n\r\n")), "HTTP/1.1 404 Not Found");
  EXPECT_TRUE(rig.tokens_delivered().empty());
  EXPECT_EQ(rig.state.running_ports(), std::vector<std::uint16_t>{rig.port});

  const std::string answer = round_trip(rig.port, "OPTIONS /hub-auth/secret-a%2Bb/secret-r HTTP/1.1\r\n\r\n");
  EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK");
  ASSERT_TRUE(rig.app.wait_for(kTokensEvent, 1, 2000));
  EXPECT_EQ(rig.tokens_delivered(),
            std::vector<std::string>{R"({"access_token":"secret-a+b","refresh_token":"secret-r"})"});
  EXPECT_EQ(rig.app.emitted(kTokensEvent)[0].target, "");
  // The listener has ended, its main-loop task queued: the port is free, the next request
  // finds nobody.
  EXPECT_TRUE(rig.ended());
  rig.app.pump();
  EXPECT_EQ(rig.app.window_calls(), (std::vector<std::string>{"show:main", "focus:main"}));
  EXPECT_EQ(round_trip(rig.port, "GET /hub-auth/c/d HTTP/1.1\r\n"), "<refused>");
  std::lock_guard lock(rig.log_mutex);
  ASSERT_FALSE(rig.log_lines.empty());
  for (const auto& line : rig.log_lines) {
    EXPECT_THAT(line, Not(HasSubstr("secret"))) << line;
    EXPECT_THAT(line, HasSubstr("port=" + std::to_string(rig.port))) << line;
  }
  EXPECT_THAT(rig.log_lines, ::testing::Contains(HasSubstr("delivered=true")));
}

TEST(HubAuthListener, WithoutAMainWindowStillDelivers) {
  Rig rig;
  rig.app.set_windows({"overlay"});
  rig.start();
  EXPECT_EQ(status_line(round_trip(rig.port, "GET /hub-auth/a/b HTTP/1.1\r\n")), "HTTP/1.1 200 OK");
  ASSERT_TRUE(rig.app.wait_for(kTokensEvent, 1, 2000));
  EXPECT_TRUE(rig.ended());
  rig.app.pump();
  EXPECT_TRUE(rig.app.window_calls().empty());
}

TEST(HubAuthListener, BadRequestsGetTheFailurePageAndSixteenFreeThePort) {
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
  for (int i = 0; i < kMaxConnections; ++i) {
    const std::string& request = bad[static_cast<std::size_t>(i) % std::size(bad)];
    const std::string answer = round_trip(rig.port, request);
    EXPECT_EQ(status_line(answer), "HTTP/1.1 404 Not Found") << i;
    EXPECT_THAT(answer, HasSubstr("Aucun jeton reçu.")) << i;
  }
  EXPECT_TRUE(rig.ended());
  EXPECT_EQ(round_trip(rig.port, "GET /hub-auth/a/b HTTP/1.1\r\n"), "<refused>");
  EXPECT_TRUE(rig.tokens_delivered().empty());
}

TEST(HubAuthListener, AnIdleConnectionDoesNotStopADeliveryBehindIt) {
  Rig rig;
  rig.start();
  const int idle = connect_to(rig.port);
  ASSERT_GE(idle, 0);
  std::this_thread::sleep_for(1s);
  std::string answer;
  std::thread client([&] { answer = round_trip(rig.port, "GET /hub-auth/a/b HTTP/1.1\r\n"); });
  EXPECT_TRUE(rig.app.wait_for(kTokensEvent, 1, 6000));
  client.join();
  EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK");
  // The silent connection got the failure page.
  std::string idle_answer;
  char buffer[1024];
  ssize_t got;
  while ((got = ::recv(idle, buffer, sizeof buffer, 0)) > 0) idle_answer.append(buffer, static_cast<std::size_t>(got));
  ::close(idle);
  EXPECT_EQ(status_line(idle_answer), "HTTP/1.1 404 Not Found");
}

TEST(HubAuthListener, TakesTheNextPortWhenOneIsTaken) {
  // Another program holds 5170.
  const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
