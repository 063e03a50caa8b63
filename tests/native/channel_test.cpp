/*
 * Checks that a Channel<int> keeps order between two threads and that each side learns when the
 * other is gone. A last test starts the SpeechMike listener without and then with a HID facility,
 * and follows the state's sender.
 */
#include "core/channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/fake/fake_app_handle.hpp"
#include "platform/fake/fake_hid.hpp"
#include "speechmike/speechmike.hpp"

namespace vantrel_orvane_lib {
namespace {

using namespace std::chrono_literals;

TEST(Channel, KeepsOrderAcrossThreads) {
  auto [tx, rx] = Channel<int>::open();
  // The thread gets a sender of its own; the outer tx lives on, so the channel stays open after
  // the producer returns.
  std::thread producer([tx = tx] {
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(tx.send(i));
  });
  for (int i = 0; i < 1000; ++i) {
    auto v = rx.receive_for(10s);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, i);
  }
  producer.join();
}

TEST(Channel, ClosesWhenEveryEndIsGone) {
  auto [tx, rx] = Channel<int>::open();
  {
    auto copy = tx;
    copy.send(7);
  }
  { auto gone = std::move(tx); }
  // A value sent before the last sender went is still delivered; nullopt comes after the queue is
  // empty.
  EXPECT_EQ(rx.receive_for(10s), 7);
  EXPECT_EQ(rx.receive_for(10s), std::nullopt);  // no sender left: does not wait

  auto [tx2, rx2] = Channel<int>::open();
  { auto dropped = std::move(rx2); }
  EXPECT_FALSE(tx2.send(1));
}

TEST(SpeechMikeState, StartsDisconnectedAndSetupFillsTheSenderOnce) {
  speechmike::SpeechMikeState state;
  EXPECT_FALSE(state.connection->value.connected);
  EXPECT_EQ(state.connection->value.status, "none");
  EXPECT_EQ(state.connection->value.vendor_id, 0);
  EXPECT_FALSE(state.connection->value.model);
  EXPECT_EQ(state.diagnostics->value.status, "");
  EXPECT_EQ(state.diagnostics->value.reports_received, 0u);
  EXPECT_FALSE(state.sender);

  fake::FakeAppHandle app;
  EXPECT_TRUE(speechmike::start_speechmike_listener(app, state));  // no HID facility: no listener
  state.env.hid = std::make_shared<fake::FakeHid>(std::make_shared<fake::VirtualHidClock>());
  // Drops the function it is given, so no listener thread runs and just the setup is tested.
  state.env.start_thread = [](std::function<void()>) {};
  EXPECT_EQ(speechmike::start_speechmike_listener(app, state), std::nullopt);
  EXPECT_TRUE(state.sender);
}

}  // namespace
}  // namespace vantrel_orvane_lib
