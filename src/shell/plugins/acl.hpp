#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "permissions/permissions.hpp"

namespace vantrel_orvane_lib::plugins {

// Who makes a call: the calling window and web view, and whether the page is one of ours
// (served from the stored assets) or a remote address.
struct CallOrigin {
  std::string_view window_label;
  std::string_view webview_label;
  bool local_page = true;
};

// A wildcard pattern over labels ('*' any run, '?' one character), parsed once.
class LabelPattern {
 public:
  explicit LabelPattern(std::string_view text);
  bool matches(std::string_view label) const;

 private:
  std::string text_;
  bool literal_;
};

// The permission authority: decides which `plugin:<module>|<command>` call a page may make.
// Built once from the compiled-in tables; read-only afterwards, so any thread may ask.
class PermissionAuthority {
 public:
  PermissionAuthority();

  // Nothing when the call may go on; otherwise the refusal text for the caller.
  // Names outside "plugin:" are the application's own commands and are never checked.
  std::optional<std::string> check(std::string_view name, const CallOrigin& origin) const;

  std::size_t granted_command_count() const { return granted_.size(); }

 private:
  struct CompiledGrant {
    permissions::ExecutionContext context;
    std::vector<LabelPattern> windows;
    std::vector<LabelPattern> webviews;
  };
  using Table = std::map<std::string_view, std::vector<CompiledGrant>, std::less<>>;

  static Table compile(std::span<const permissions::CommandGrants> commands);
  static bool fits(const CompiledGrant& grant, const CallOrigin& origin);

  Table granted_;
  Table denied_;
};

// "Command <name> not allowed by ACL", with the name as the page sent it.
std::string not_allowed_text(std::string_view name);

}  // namespace vantrel_orvane_lib::plugins
