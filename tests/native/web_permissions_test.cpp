/*
 * Runs permission_allowed over a table of permission kinds and page addresses, where a grant needs
 * both an accepted kind and one of our own pages.
 */
#include <gtest/gtest.h>

#include "shell/web_permissions.hpp"

namespace vantrel_orvane_lib::shell {
namespace {

TEST(WebPermissions, OurPagesGetTheMicrophoneDevicesAndNotificationsOnly) {
  using enum PermissionKind;
  struct Case {
    PermissionKind kind;
    const char* page;
    bool allowed;
  };
  for (const auto& [kind, page, allowed] : std::initializer_list<Case>{
           {microphone, "orvane://localhost/index.html", true},
           {device_info, "orvane://localhost/index.html?view=ambient-widget", true},
           {notifications, "orvane://localhost/", true},
           {camera, "orvane://localhost/index.html", false},
           {screen, "orvane://localhost/index.html", false},
           {other, "orvane://localhost/index.html", false},
           {microphone, "https://example.invalid/", false},
           {microphone, "orvane://localhost.example.invalid/", false},
           {notifications, "", false},
       }) {
    EXPECT_EQ(permission_allowed(kind, page), allowed) << static_cast<int>(kind) << " " << page;
  }
}

}  // namespace
}  // namespace vantrel_orvane_lib::shell
