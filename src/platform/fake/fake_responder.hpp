#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/dispatch.hpp"

namespace vantrel_orvane_lib::fake {

// What a call was answered with, shared with the responder the code under test holds.
struct Answer {
  int count = 0;
  bool ok = false;
  std::string json;
};

class FakeResponder : public dispatch::Responder {
 public:
  explicit FakeResponder(std::shared_ptr<Answer> answer) : answer_(std::move(answer)) {}
  void resolve(std::string json) override { record(true, std::move(json)); }
  void reject(std::string json) override { record(false, std::move(json)); }

  // A responder and the record of its answers.
  static std::pair<std::unique_ptr<dispatch::Responder>, std::shared_ptr<Answer>> make() {
    auto answer = std::make_shared<Answer>();
    return {std::make_unique<FakeResponder>(answer), answer};
  }

 private:
  void record(bool ok, std::string json) {
    ++answer_->count;
    answer_->ok = ok;
    answer_->json = std::move(json);
  }
  std::shared_ptr<Answer> answer_;
};

}  // namespace vantrel_orvane_lib::fake
