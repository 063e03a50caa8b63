/*
 * Hands out numeric ids for native objects and finds, lists or closes them again by window label
 * and id. One mutex guards the table and the counter, and objects leave the table as shared
 * pointers, so one in use outlives its closing.
 */
#include "shell/plugins/resources.hpp"

#include "shell/plugins/texts.hpp"

namespace vantrel_orvane_lib::plugins {

Resources::Rid Resources::add(std::string_view window, std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  // One counter serves every window, so an id given to one window is not handed to another.
  const Rid rid = next_++;
  table_[{std::string(window), rid}] = std::move(resource);
  return rid;
}

std::shared_ptr<Resources::Resource> Resources::get(std::string_view window, Rid rid) const {
  std::lock_guard lock(mutex_);
  const auto it = table_.find({std::string(window), rid});
  return it == table_.end() ? nullptr : it->second;
}

bool Resources::close(std::string_view window, Rid rid) {
  std::lock_guard lock(mutex_);
  return table_.erase({std::string(window), rid}) > 0;
}

std::map<Resources::Rid, std::shared_ptr<Resources::Resource>> Resources::of_window(std::string_view window) const {
  std::lock_guard lock(mutex_);
  std::map<Rid, std::shared_ptr<Resource>> out;
  for (const auto& [key, resource] : table_)
    if (key.first == window) out[key.second] = resource;
  return out;
}

ResourcesModule::ResourcesModule(std::shared_ptr<Resources> resources)
    : CommandTable("resources"), resources_(std::move(resources)) {
  add("close", [this](const Args& args, dispatch::CommandCall& call) -> Json {
    const auto rid = args.unsigned_integer("rid");
    // Closing the same id twice fails the second time.
    if (!resources_->close(call.window_label, rid)) throw CommandError(texts::unknown_resource(rid));
    return nullptr;
  });
}

}  // namespace vantrel_orvane_lib::plugins
