/*
 * Pins down the permission tables and the check built on them. The first tests walk the manifests
 * and the resolved grants and compare them with fixed counts, so an added or lost permission shows
 * up as a changed number. The later ones ask a PermissionAuthority about command names from given
 * origins, where an empty result means admitted and a text is the refusal sent back. The last test
 * covers the wildcard matching of labels on its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "permissions/permissions.hpp"
#include "shell/plugins/acl.hpp"

namespace perm = vantrel_orvane_lib::permissions;
using vantrel_orvane_lib::plugins::CallOrigin;
using vantrel_orvane_lib::plugins::LabelPattern;
using vantrel_orvane_lib::plugins::PermissionAuthority;

namespace {

// The same three windows that each grant lists. A window added to the grants has to be added here
// too, or the checks below won't ask about it.
const char* const kWindows[] = {"main", "overlay", "ambient-widget"};

// Command keys carry the module without the "core:" prefix: "core:window" becomes "window", while
// "autostart" and plain "core" stay as they are.
std::string module_of(std::string_view manifest) {
  return std::string(manifest.starts_with("core:") ? manifest.substr(5) : manifest);
}

// Collects from the allow lists only and copies the names into a set, so a command named by
// several permissions counts once.
std::set<std::string> commands_of(const perm::Manifest& m) {
  std::set<std::string> out;
  for (const auto& p : m.permissions)
    for (const auto c : p.allow) out.insert(std::string(c));
  return out;
}

}  // namespace

TEST(PermissionManifests, HoldTheSixteenManifestsWithTheirCounts) {
  struct Row {
    const char* name;
    std::size_t commands;
    std::size_t default_members;
  };
  // The rows are compared by index, so they must stand in the order in which manifests() returns
  // them. "core" has no command of its own but still has nine default members.
  const Row rows[] = {
      {"autostart", 3, 3},   {"core", 0, 9},          {"core:app", 15, 8},     {"core:event", 4, 4},
      {"core:image", 5, 5},  {"core:menu", 22, 22},   {"core:path", 8, 8},     {"core:resources", 1, 1},
      {"core:tray", 12, 12}, {"core:webview", 18, 4}, {"core:window", 78, 28}, {"global-shortcut", 5, 0},
      {"process", 2, 2},     {"shell", 5, 1},         {"store", 14, 14},       {"updater", 4, 4},
  };
  const auto all = perm::manifests();
  // Stops the test on a different count, because the loop below uses the same index for both
  // lists.
  ASSERT_EQ(all.size(), std::size(rows));
  std::size_t commands = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(all[i].name, rows[i].name);
    EXPECT_EQ(commands_of(all[i]).size(), rows[i].commands);
    // Two permissions for each command, one that allows it and one that denies it.
    EXPECT_EQ(all[i].permissions.size(), 2 * rows[i].commands);
    EXPECT_EQ(all[i].default_set.identifier, "default");
    EXPECT_EQ(all[i].default_set.members.size(), rows[i].default_members);
    commands += commands_of(all[i]).size();
    // Every allow-permission before every deny-permission, the map in identifier order.
    EXPECT_TRUE(std::is_sorted(all[i].permissions.begin(), all[i].permissions.end(),
                               [](const auto& a, const auto& b) { return a.identifier < b.identifier; }));
  }
  EXPECT_EQ(commands, 196u);
}

TEST(PermissionManifests, EachPermissionCoversItsOwnModulesCommandOnly) {
  const auto* autostart = perm::find_manifest("autostart");
  const auto* menu = perm::find_manifest("core:menu");
  ASSERT_TRUE(autostart && menu);
  // Identifiers are written with dashes and the commands they cover with underscores:
  // "allow-is-enabled" covers "is_enabled".
  const auto* allow = autostart->find("allow-is-enabled");
  const auto* deny = autostart->find("deny-is-enabled");
  ASSERT_TRUE(allow && deny);
  EXPECT_EQ(std::vector<std::string_view>(allow->allow.begin(), allow->allow.end()),
            std::vector<std::string_view>{"is_enabled"});
  EXPECT_TRUE(allow->deny.empty());
  EXPECT_EQ(std::vector<std::string_view>(deny->deny.begin(), deny->deny.end()),
            std::vector<std::string_view>{"is_enabled"});
  // Both modules have a permission with this identifier. The lookup must stay within its own
  // manifest, so the two pointers have to differ.
  EXPECT_NE(menu->find("allow-is-enabled"), allow);
  // A lookup in "core" does not reach into the "core:" modules. The same identifier is found on
  // the next line, where it belongs to "core:app".
  EXPECT_EQ(perm::find_manifest("core")->find("allow-version"), nullptr);
  EXPECT_NE(perm::find_manifest("core:app")->find("allow-version"), nullptr);
  EXPECT_NE(perm::find_manifest("core:menu")->find("allow-set-as-help-menu-for-nsapp"), nullptr);
  EXPECT_EQ(perm::find_manifest("nope"), nullptr);
}

TEST(GrantedCommands, ResolveTo132CommandsWith166Grants) {
  const auto granted = perm::granted_commands();
  // One entry for each command, however many grants it has. The grants are added up separately
  // below.
  ASSERT_EQ(granted.size(), 132u);
  EXPECT_TRUE(perm::denied_commands().empty());

  std::map<std::size_t, std::size_t> by_grant_count;
  std::size_t grants = 0;
  std::map<std::string, std::size_t> per_module;
  for (const auto& c : granted) {
    ASSERT_TRUE(c.key.starts_with("plugin:")) << c.key;
    by_grant_count[c.grants.size()]++;
    grants += c.grants.size();
    // For "plugin:window|set_size" the prefix takes 7 characters and the bar is at 13, so 6
    // characters from position 7 give "window".
    const auto bar = c.key.find('|');
    per_module[std::string(c.key.substr(7, bar - 7))]++;
    for (const auto& g : c.grants) {
      EXPECT_EQ(g.context, perm::ExecutionContext::local);
      EXPECT_EQ(std::vector<std::string_view>(g.windows.begin(), g.windows.end()),
                (std::vector<std::string_view>{"ambient-widget", "main", "overlay"}));
      EXPECT_TRUE(g.webviews.empty());
    }
  }
  EXPECT_EQ(grants, 166u);
  // The three groups agree with both totals: 99 + 32 + 1 = 132 commands and 99 + 2 * 32 + 3 = 166
  // grants.
  EXPECT_EQ(by_grant_count, (std::map<std::size_t, std::size_t>{{1, 99}, {2, 32}, {3, 1}}));
  EXPECT_EQ(per_module, (std::map<std::string, std::size_t>{{"app", 8},
                                                            {"autostart", 3},
                                                            {"event", 4},
                                                            {"global-shortcut", 3},
                                                            {"image", 5},
                                                            {"menu", 22},
                                                            {"path", 8},
                                                            {"process", 1},
                                                            {"resources", 1},
                                                            {"shell", 1},
                                                            {"store", 14},
                                                            {"tray", 12},
                                                            {"updater", 4},
                                                            {"webview", 4},
                                                            {"window", 42}}));

  // Every granted key names a command of its manifest, and 64 commands stay refused.
  std::set<std::string> all_keys;
  // Builds the key of every command the manifests know, in the form the grants use. Without
  // dropping the "core:" prefix no key of a core module would match.
  for (const auto& m : perm::manifests())
    for (const auto& c : commands_of(m)) all_keys.insert("plugin:" + module_of(m.name) + "|" + c);
  std::size_t known = 0;
  // Each lookup adds 0 or 1, so a granted key that no manifest knows leaves the sum below 132. The
  // refused ones are the remainder: 196 - 132 = 64.
  for (const auto& c : granted) known += all_keys.count(std::string(c.key));
  EXPECT_EQ(known, 132u);
  EXPECT_EQ(all_keys.size() - known, 64u);

  // A key that isn't granted counts as 0, so a missing command fails its comparison instead of
  // reading past the end of the list.
  const auto grants_of = [&](std::string_view key) {
    const auto it = std::find_if(granted.begin(), granted.end(), [&](const auto& c) { return c.key == key; });
    return it == granted.end() ? 0u : it->grants.size();
  };
  EXPECT_EQ(grants_of("plugin:window|current_monitor"), 3u);
  EXPECT_EQ(grants_of("plugin:event|emit"), 2u);
  EXPECT_EQ(grants_of("plugin:shell|open"), 2u);
  EXPECT_EQ(grants_of("plugin:window|set_size"), 1u);
}

TEST(PermissionAuthority, AdmitsGrantedCommandsFromEveryWindow) {
  const PermissionAuthority acl;
  for (const char* window : kWindows) {
    // The last two names have no "plugin:" prefix. The check lets them through without knowing
    // them, so a pass here doesn't mean that such a command exists.
    for (const char* name : {"plugin:window|set_size", "plugin:store|set", "plugin:autostart|enable",
                             "plugin:process|restart", "plugin:event|emit", "plugin:global-shortcut|register",
                             "plugin:shell|open", "get_platform", "an_unknown_app_command"}) {
      EXPECT_EQ(acl.check(name, CallOrigin{window, window, true}), std::nullopt) << window << " " << name;
    }
  }
}

TEST(PermissionAuthority, RefusesWithTheNameAsSentFromEveryWindow) {
  const PermissionAuthority acl;
  for (const char* window : kWindows) {
    // Besides commands that were not granted, the list holds an unknown module, a name in
    // capitals, a bare prefix and a name with a trailing space. Names are compared exactly,
    // without trimming or folding case.
    for (const char* name :
         {"plugin:window|set_title", "plugin:window|maximize", "plugin:webview|create_webview_window",
          "plugin:shell|execute", "plugin:global-shortcut|unregister_all", "plugin:process|exit", "plugin:app|app_hide",
          "plugin:nothing|here", "plugin:window|SET_SIZE", "plugin:", "plugin:store|set "}) {
      // The refusal repeats the name just as it came, trailing space included, so a normalised
      // name in the message would fail here.
      EXPECT_EQ(acl.check(name, CallOrigin{window, window, true}),
                std::string("Command ") + name + " not allowed by ACL")
          << window;
    }
  }
}

TEST(PermissionAuthority, RefusesRemotePagesAndUnknownWindows) {
  const PermissionAuthority acl;
  // "main" may call this command from a local page, as shown above, so the false in the last field
  // alone causes the refusal.
  EXPECT_TRUE(acl.check("plugin:store|set", CallOrigin{"main", "main", false}).has_value());
  EXPECT_TRUE(acl.check("plugin:store|set", CallOrigin{"settings", "settings", true}).has_value());
  // The label has to match as a whole: "main-2" gets nothing from a grant for "main".
  EXPECT_TRUE(acl.check("plugin:store|set", CallOrigin{"main-2", "main-2", true}).has_value());
  // A name without the "plugin:" prefix passes from a remote page too, because this check decides
  // only about plugin commands.
  EXPECT_EQ(acl.check("get_platform", CallOrigin{"main", "main", false}), std::nullopt);
}

TEST(LabelPattern, MatchesWildcards) {
  struct Case {
    const char* pattern;
    const char* label;
    bool match;
  };
  // A star stands for any run of characters, even an empty one, so "m*n" matches "mn", and a
  // question mark stands for a single character. The pattern must cover the whole label, which is
  // why "main" fails on "main2" and an empty pattern matches nothing but an empty label.
  for (const auto& c : std::initializer_list<Case>{{"main", "main", true},
                                                   {"main", "main2", false},
                                                   {"*", "overlay", true},
                                                   {"amb*", "ambient-widget", true},
                                                   {"*-widget", "ambient-widget", true},
                                                   {"?ain", "main", true},
                                                   {"m*n", "mn", true},
                                                   {"m*n", "overlay", false},
                                                   {"", "", true},
                                                   {"", "main", false}}) {
    EXPECT_EQ(LabelPattern(c.pattern).matches(c.label), c.match) << c.pattern << " " << c.label;
  }
}
