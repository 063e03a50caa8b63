/*
 * Checks the application context that is built from an asset table: its icon, its configuration
 * records and its command permissions, and then the semantic-version parser those records rely on.
 * Each context test builds its own context from the fixture assets, so the tests share no state
 * and run in any order. The expected values are literals, so a deliberate change to the
 * configuration has to be repeated here.
 */
#include "startup/app_context.hpp"

#include <gtest/gtest.h>

#include "startup/commands.hpp"

namespace vantrel_orvane_lib {
namespace assets::testing {
// Declared here rather than in a header, so the signature must match the definition the test is
// linked with.
assets::AssetTable fixture_assets();
}

namespace {

TEST(AppContext, CarriesTheIconAndNoTrayOrApplicationIcon) {
  const auto context = build_app_context(assets::testing::fixture_assets());
  const auto& icon = context.default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 x 32 pixels at four bytes each. The ASSERT stops the test before the indexing below could
  // leave a shorter buffer.
  ASSERT_EQ(icon.pixels.size(), 4096u);
  // Transparent corners, an opaque middle.
  for (std::size_t pixel : {0u, 31u, 32u * 31u, 32u * 32u - 1u}) EXPECT_EQ(icon.pixels[pixel * 4 + 3], 0) << pixel;
  // Byte 3 of a pixel is its alpha. This is row 16, column 2, so pixel 514 and byte 2059: the
  // shape reaches almost to the left edge at half height.
  EXPECT_EQ(icon.pixels[(16 * 32 + 2) * 4 + 3], 255);
  EXPECT_FALSE(context.tray_icon.has_value());
  EXPECT_FALSE(context.app_icon.has_value());
}

// Building on the separate context thread must give the same result as building in place. The last
// check uses other assets, which shows that the comparison does look at them and is not trivially
// true.
TEST(AppContext, SameAssetsGiveEqualContexts) {
  const auto a = build_app_context(assets::testing::fixture_assets());
  const auto on_thread = build_app_context_on_context_thread(assets::testing::fixture_assets());
  ASSERT_TRUE(on_thread.ok()) << on_thread.error().text;
  EXPECT_EQ(a, on_thread.value());
  EXPECT_EQ(a.assets, assets::testing::fixture_assets());
  EXPECT_FALSE(a == build_app_context(assets::embedded_assets()));
}

TEST(AppContext, ConfigurationRecords) {
  const auto context = build_app_context(assets::testing::fixture_assets());
  const auto& config = context.config;
  EXPECT_EQ(commands::get_app_info(), std::string(config.product_name) + " v" + std::string(config.version));
  EXPECT_EQ(config.identifier, "com.vantrel.orvane");
  EXPECT_EQ(context.package.version, (config::SemanticVersion{0, 3, 0, "", ""}));
  EXPECT_EQ(context.package.name, "Vantrel Orvane");

  ASSERT_EQ(config.windows.size(), 3u);
  EXPECT_EQ(config.windows[0].label, "main");
  EXPECT_EQ(config.windows[1].label, "overlay");
  EXPECT_EQ(config.windows[2].label, "ambient-widget");
  for (const auto& w : config.windows) {
    EXPECT_TRUE(w.create);
    EXPECT_EQ(w.background_throttling, config::BackgroundThrottling::disabled);
    // Only the length is pinned, so an edit that keeps the length passes unnoticed.
    EXPECT_EQ(w.additional_browser_args->size(), 217u);
  }
  const auto& overlay = config.windows[1];
  EXPECT_EQ(overlay.url, "index.html?view=overlay");
  // The operands are joined with || under EXPECT_FALSE, so all four flags must be off; a failure
  // does not tell which one was on.
  EXPECT_FALSE(overlay.visible || overlay.focus || overlay.decorations || overlay.shadow);
  EXPECT_TRUE(overlay.transparent && overlay.always_on_top && overlay.visible_on_all_workspaces &&
              overlay.skip_taskbar);
  EXPECT_EQ(config.windows[0].max_width, std::nullopt);
  EXPECT_EQ(config.windows[2].max_height, 320);

  ASSERT_EQ(config.bundle_properties.size(), 5u);
  EXPECT_EQ(config.bundle_properties[0].key, "CFBundleIdentifier");
  EXPECT_EQ(config.bundle_properties[0].value, "com.vantrel.orvane");
  EXPECT_EQ(config.bundle_icons[0], "icons/32x32.png");

  const auto settings = config.plugin_settings();
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(settings["updater"]["endpoints"], Json::array({"https://releases.vantrel.fr/latest.json"}));
  EXPECT_EQ(settings["updater"]["pubkey"].get<std::string>().size(), 152u);
}

// check returns nothing for a permitted call and the refusal text otherwise. An application
// command passes from each of the three windows, while an unknown plugin command is refused with
// the exact message.
TEST(AppContext, OnlyGrantedPluginCommandsPass) {
  const auto context = build_app_context(assets::testing::fixture_assets());
  ASSERT_NE(context.permissions, nullptr);
  for (const char* window : {"main", "overlay", "ambient-widget"}) {
    const plugins::CallOrigin origin{window, window, true};
    EXPECT_EQ(context.permissions->check("get_platform", origin), std::nullopt);
    EXPECT_EQ(context.permissions->check("plugin:window|no_such_command", origin),
              "Command plugin:window|no_such_command not allowed by ACL");
  }
}

TEST(SemanticVersion, Parsing) {
  config::SemanticVersion v;
  EXPECT_TRUE(config::parse_semantic_version("1.20.3-rc.1+build.5", v));
  EXPECT_EQ(v, (config::SemanticVersion{1, 20, 3, "rc.1", "build.5"}));
  // Among the refused forms are a missing number, a leading zero, an empty pre-release or build
  // part, an empty identifier between two dots and a "v" prefix. What v holds after a refusal is
  // not checked.
  for (std::string_view bad : {"", "1", "1.2", "01.2.3", "1.2.3-", "1.2.3+", "1.2.3-a..b", "1.2.x", "v1.2.3"}) {
    EXPECT_FALSE(config::parse_semantic_version(bad, v)) << bad;
  }
}

}  // namespace
}  // namespace vantrel_orvane_lib
