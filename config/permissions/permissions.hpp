#pragma once

// The permission list as compiled into the program: the manifests of the shell's modules and
// plugins, and the commands that the capabilities grant, resolved when the program is built
// (generate.cpp) from the JSON files beside this header.

#include <cstddef>
#include <span>
#include <string_view>

namespace vantrel_orvane_lib::permissions {

struct Permission {
  std::string_view identifier;
  std::span<const std::string_view> allow;
  std::span<const std::string_view> deny;
};

struct PermissionSet {
  std::string_view identifier;
  std::string_view description;
  // Bare identifiers of the same manifest, or "<manifest>:<identifier>" of another.
  std::span<const std::string_view> members;
};

struct Manifest {
  std::string_view name;
  PermissionSet default_set;
  std::span<const Permission> permissions;  // in byte order of the identifier

  const Permission* find(std::string_view identifier) const;
};

enum class ExecutionContext { local, remote };

struct Grant {
  ExecutionContext context;
  std::span<const std::string_view> windows;   // wildcard patterns over window labels
  std::span<const std::string_view> webviews;  // wildcard patterns over web-view labels
};

struct CommandGrants {
  std::string_view key;  // "plugin:<module>|<command>"
  std::span<const Grant> grants;
};

// The sixteen manifests, in byte order of the name.
std::span<const Manifest> manifests();
const Manifest* find_manifest(std::string_view name);

// The granted and denied commands, in byte order of the key.
std::span<const CommandGrants> granted_commands();
std::span<const CommandGrants> denied_commands();

}  // namespace vantrel_orvane_lib::permissions
