#pragma once

#include <memory>

#include "platform/key_value_files.hpp"
#include "shell/plugins/resources.hpp"

namespace vantrel_orvane_lib::plugins {

// Key-value stores kept as JSON objects in files of the data directory. A file is read once
// and shared by every window that loads it; changes reach the file on `save`.
class StorePlugin : public CommandTable {
 public:
  StorePlugin(platform::KeyValueFiles& files, std::shared_ptr<Resources> resources);

 private:
  struct Store;
  std::shared_ptr<Store> store_of(const Args& args, const dispatch::CommandCall& call) const;
  std::shared_ptr<Store> open(const std::string& path, const Json* defaults);
  Json read_file(const std::string& path) const;

  platform::KeyValueFiles& files_;
  std::shared_ptr<Resources> resources_;
  std::map<std::string, std::weak_ptr<Store>> open_;
};

}  // namespace vantrel_orvane_lib::plugins
