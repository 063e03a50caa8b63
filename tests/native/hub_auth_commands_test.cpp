// start_hub_listener through the application's command table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hub_auth/hub_auth.hpp"
#include "platform/fake/fake_app_handle.hpp"
#include "support/call.hpp"

namespace vantrel_orvane_lib::hub_auth {
namespace {

TEST(HubAuthCommand, AnswersThePortOfARunningListener) {
  fake::FakeAppHandle app;
  EXPECT_THAT(testing::call(app, "start_hub_listener", "{}"), ::testing::StartsWith("reject \"state not managed"));

  // Ports the system chooses, so that the test never depends on 5170-5179 being free.
  ASSERT_TRUE(app.states().manage<HubAuthState>(
      ListenerOptions{.first_port = 0, .last_port = 0, .connection_limit = std::chrono::seconds(5), .log = {}}));
  const std::string answer = testing::call(app, "start_hub_listener", "{}");
  ASSERT_THAT(answer, ::testing::MatchesRegex("resolve [0-9]+"));
  const auto port = static_cast<std::uint16_t>(std::stoi(answer.substr(8)));
  auto& state = *app.states().get<HubAuthState>();
  EXPECT_EQ(state.running_ports(), std::vector<std::uint16_t>{port});
  EXPECT_TRUE(state.stop_all(std::chrono::steady_clock::now() + std::chrono::seconds(2)));
}

}  // namespace
}  // namespace vantrel_orvane_lib::hub_auth
