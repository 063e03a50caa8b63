/*
 * Has one thread run work on another and takes the result or failure back. The owner polls the
 * mailbox's descriptor, clears the wake-up and drains, while a caller stays in run until its work
 * has been done or refused. The second test plays an owner that gives up: one failure text reaches
 * the caller already waiting and the later ones.
 */
#include "platform/linux/thread_mailbox.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

using vantrel_orvane_lib::platform::PlatformError;
using vantrel_orvane_lib::platform::linux_impl::ThreadMailbox;

namespace {

// Waits until a caller has posted work (the wake-up descriptor turns readable).
bool posted(const ThreadMailbox& mailbox) {
  pollfd fd{mailbox.fd(), POLLIN, 0};
  return ::poll(&fd, 1, 5000) == 1;
}

std::string failure_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const PlatformError& e) {
    return e.what();
  }
  return "(no failure)";
}

}  // namespace

TEST(ThreadMailbox, RunsWorkOnTheOwnerThreadAndGivesItsFailureBack) {
  ThreadMailbox mailbox;
  std::atomic<bool> stop = false;
  std::thread owner([&] {
    while (!stop) {
      pollfd fd{mailbox.fd(), POLLIN, 0};
      // The 50 ms limit brings the loop back to stop even when no wake-up comes.
      if (::poll(&fd, 1, 50) == 1) mailbox.clear_wake();
      mailbox.drain();
    }
  });
  std::thread::id ran_on;
  mailbox.run([&] { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(ran_on, owner.get_id());
  EXPECT_EQ(failure_of([&] { mailbox.run([] { throw PlatformError("touche absente"); }); }), "touche absente");
  // Set by work on the owner itself, so its loop ends after this drain and join returns.
  mailbox.run([&] { stop = true; });
  owner.join();
}

TEST(ThreadMailbox, AFailedOwnerFailsWaitingAndLaterCallsInsteadOfHanging) {
  ThreadMailbox mailbox;
  bool ran = false;
  auto waiting = std::async(std::launch::async, [&] { return failure_of([&] { mailbox.run([&] { ran = true; }); }); });
  // Failing before the work is posted would test a later call, not a waiting one.
  ASSERT_TRUE(posted(mailbox));
  mailbox.fail("Raccourcis globaux indisponibles");
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(waiting.get(), "Raccourcis globaux indisponibles");
  EXPECT_EQ(failure_of([&] { mailbox.run([&] { ran = true; }); }), "Raccourcis globaux indisponibles");
  mailbox.drain();  // nothing is left to run
  EXPECT_FALSE(ran);
  mailbox.fail("second failure");  // the first text stays
  EXPECT_EQ(failure_of([&] { mailbox.run([] {}); }), "Raccourcis globaux indisponibles");
}
