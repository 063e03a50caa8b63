#pragma once

// Calls an application command through the command table, as a page would, and waits for the
// answer wherever it comes from: "resolve <json>", "reject <json>", or "unanswered" after 10 s.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "core/app_handle.hpp"
#include "core/dispatch.hpp"
#include "startup/commands.hpp"

namespace vantrel_orvane_lib::testing {

class PromisedResponder : public dispatch::Responder {
 public:
  explicit PromisedResponder(std::promise<std::string>& answer) : answer_(answer) {}
  void resolve(std::string json) override { answer_.set_value("resolve " + json); }
  void reject(std::string json) override { answer_.set_value("reject " + json); }

 private:
  std::promise<std::string>& answer_;
};

inline std::string call(shell::AppHandle& app, std::string name, std::string body) {
  std::promise<std::string> answer;
  auto settled = answer.get_future();
  EXPECT_TRUE(invoke_handler(dispatch::CommandCall{app, "main", std::move(name), std::move(body),
                                                   std::make_unique<PromisedResponder>(answer)}));
  if (settled.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return "unanswered";
  return settled.get();
}

}  // namespace vantrel_orvane_lib::testing
