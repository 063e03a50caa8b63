#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "shell/plugins/module.hpp"

namespace vantrel_orvane_lib::plugins {

// Native objects that a page holds by resource id (a loaded store). Ids belong to the window
// that got them; another window's id is unknown.
class Resources {
 public:
  struct Resource {
    virtual ~Resource() = default;
  };
  using Rid = std::uint64_t;

  Rid add(std::string_view window, std::shared_ptr<Resource> resource);
  std::shared_ptr<Resource> get(std::string_view window, Rid rid) const;
  bool close(std::string_view window, Rid rid);

  template <class T>
  std::shared_ptr<T> get_as(std::string_view window, Rid rid) const {
    return std::dynamic_pointer_cast<T>(get(window, rid));
  }
  // Every resource of the window, for lookups by content.
  std::map<Rid, std::shared_ptr<Resource>> of_window(std::string_view window) const;

 private:
  mutable std::mutex mutex_;
  Rid next_ = 1;
  std::map<std::pair<std::string, Rid>, std::shared_ptr<Resource>> table_;
};

// `plugin:resources|close` with `rid`.
class ResourcesModule : public CommandTable {
 public:
  explicit ResourcesModule(std::shared_ptr<Resources> resources);

 private:
  std::shared_ptr<Resources> resources_;
};

}  // namespace vantrel_orvane_lib::plugins
