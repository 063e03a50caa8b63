#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "shell/app_handle.hpp"

namespace vantrel_orvane_lib::dispatch {

// Answers one IPC call exactly once. May be moved to a worker and answered later; the shell
// delivers the answer on the main loop. Values and errors are JSON text.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(std::string json) = 0;
  virtual void reject(std::string json) = 0;
};

// The call's arguments: JSON text (normally an object) or raw bytes.
using Body = std::variant<std::string, std::vector<std::uint8_t>>;

struct CommandCall {
  shell::AppHandle& app;
  std::string window_label;
  std::string name;
  Body body;
  std::unique_ptr<Responder> responder;
};

}  // namespace vantrel_orvane_lib::dispatch
