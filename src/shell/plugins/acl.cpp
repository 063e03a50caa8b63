/*
 * Answers whether a page's call to a `plugin:` command may go on. The constructor compiles the
 * permission lists into two tables keyed by full command name, one of grants and one of denials.
 * check() looks the name up in both, and fits() compares an entry with the calling page. A fitting
 * denial wins over a grant, and a name without a fitting grant is refused.
 */
#include "shell/plugins/acl.hpp"

#include <algorithm>

namespace vantrel_orvane_lib::plugins {

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// Greedy match that goes back only to the latest '*'. With "a*bc" and "abbc", the star first takes
// nothing, 'c' then fails against the second 'b', and the star grows by one character so that "bc"
// matches the rest.
bool glob(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

LabelPattern::LabelPattern(std::string_view text)
    : text_(text), literal_(text.find_first_of("*?") == std::string_view::npos) {}

bool LabelPattern::matches(std::string_view label) const { return literal_ ? label == text_ : glob(text_, label); }

PermissionAuthority::PermissionAuthority()
    : granted_(compile(permissions::granted_commands())), denied_(compile(permissions::denied_commands())) {}

PermissionAuthority::Table PermissionAuthority::compile(std::span<const permissions::CommandGrants> commands) {
  Table table;
  for (const auto& command : commands) {
    // The key is a view, so the text it points to must outlive the table. A key listed twice
    // gathers its grants in one entry.
    auto& grants = table[command.key];
    for (const auto& grant : command.grants) {
      CompiledGrant compiled{grant.context, {}, {}};
      for (const auto w : grant.windows) compiled.windows.emplace_back(w);
      for (const auto w : grant.webviews) compiled.webviews.emplace_back(w);
      grants.push_back(std::move(compiled));
    }
  }
  return table;
}

bool PermissionAuthority::fits(const CompiledGrant& grant, const CallOrigin& origin) {
  // Every grant of this program is for our own pages; a remote grant would also need its
  // address pattern, which no capability declares.
  if (grant.context != permissions::ExecutionContext::local || !origin.local_page) return false;
  const auto matches = [](const std::vector<LabelPattern>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const LabelPattern& p) { return p.matches(label); });
  };
  // One matching label, of the web view or of the window, is enough; empty pattern lists match no
  // one.
  return matches(grant.webviews, origin.webview_label) || matches(grant.windows, origin.window_label);
}

std::optional<std::string> PermissionAuthority::check(std::string_view name, const CallOrigin& origin) const {
  if (!name.starts_with(kPluginPrefix)) return std::nullopt;
  const auto denied = denied_.find(name);
  if (denied != denied_.end() &&
      std::any_of(denied->second.begin(), denied->second.end(), [&](const auto& g) { return fits(g, origin); })) {
    return not_allowed_text(name);
  }
  const auto granted = granted_.find(name);
  // An entry with an empty grant list refuses too, because none_of is true for an empty range.
  if (granted == granted_.end() ||
      std::none_of(granted->second.begin(), granted->second.end(), [&](const auto& g) { return fits(g, origin); })) {
    return not_allowed_text(name);
  }
  return std::nullopt;
}

std::string not_allowed_text(std::string_view name) {
  std::string text = "Command ";
  text += name;
  text += " not allowed by ACL";
  return text;
}

}  // namespace vantrel_orvane_lib::plugins
