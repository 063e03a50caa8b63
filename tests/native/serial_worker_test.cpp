/*
 * Checks that a worker runs its posted jobs in order, hands a failing job's exception text to its
 * error callback and goes on, and has emptied its queue by the time its destructor returns.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/serial_worker.hpp"

namespace vantrel_orvane_lib {
namespace {

TEST(SerialWorker, RunsJobsInOrderPastAFailingOneAndDrainsTheQueueWhenItEnds) {
  std::mutex mutex;
  std::vector<std::string> seen;
  auto note = [&](std::string what) {
    std::lock_guard lock(mutex);
    seen.push_back(std::move(what));
  };
  {
    SerialWorker worker("test-worker", [&](std::string_view text) { note("error: " + std::string(text)); });
    worker.post([&] { note("first"); });
    worker.post([] { throw std::runtime_error("boom"); });
    for (int i = 0; i < 20; ++i) worker.post([&, i] { note("job " + std::to_string(i)); });
  }
  // The inner block has ended the worker, so seen is read without the lock: "first", the error and
  // 20 jobs make 22.
  ASSERT_EQ(seen.size(), 22u);
  EXPECT_EQ(seen[0], "first");
  EXPECT_EQ(seen[1], "error: boom");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i) + 2], "job " + std::to_string(i));
}

}  // namespace
}  // namespace vantrel_orvane_lib
