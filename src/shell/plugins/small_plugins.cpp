/*
 * Answers several small command groups: opening links, start at login, restart and exit, updates,
 * and the application's identity. Each constructor registers its commands as lambdas, and those
 * that need a platform service hold it by reference, so the service must outlive the plugin. The
 * link script and the `open` command apply the same rule for schemes, once in the page and again
 * natively. The updater commands only answer with an error.
 */
#include "shell/plugins/small_plugins.hpp"

#include <algorithm>
#include <cctype>

#include "identity.hpp"
#include "shell/plugins/texts.hpp"

namespace vantrel_orvane_lib::plugins {

namespace {

// Kept in step with is_openable_url.
constexpr std::string_view kLinkScript = R"JS((() => {
  const openable = /^(https?:\/\/|mailto:|tel:)./i;
  document.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || !window.__ORVANE__) return;
    const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
    if (!link || link.target !== "_blank" || !openable.test(link.href)) return;
    event.preventDefault();
    window.__ORVANE__.invoke("plugin:shell|open", { path: link.href }).catch((error) => {
      console.error("[orvane] ouverture du lien impossible", error);
    });
  }, true);
})();
)JS";

}  // namespace

// Compares a lowercased copy of the start with four prefixes, then searches the whole address for
// control characters.
bool is_openable_url(std::string_view url) {
  std::string lower;
  for (const char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t scheme = 0;
  for (const std::string_view prefix : {"http://", "https://", "mailto:", "tel:"}) {
    if (std::string_view(lower).starts_with(prefix)) scheme = prefix.size();
  }
  if (scheme == 0 || url.size() == scheme) return false;
  // Control characters, line breaks included, are refused anywhere in the address; the unsigned
  // cast lets bytes from 0x80 up pass, so UTF-8 text is accepted.
  return std::none_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

ShellPlugin::ShellPlugin(platform::UrlOpener& opener) : CommandTable("shell") {
  add("open", [&opener](const Args& args, dispatch::CommandCall&) -> Json {
    const std::string path = args.string("path");
    // Refused ahead of the address check: the page may not choose the program.
    if (args.optional("with")) throw CommandError(std::string(texts::kOpenWithRefused));
    if (!is_openable_url(path)) throw CommandError(texts::url_refused(path));
    opener.open(path);
    return nullptr;
  });
  add_unsupported({"execute", "kill", "spawn", "stdin_write"});
}

std::string ShellPlugin::page_script() const { return std::string(kLinkScript); }

AutostartPlugin::AutostartPlugin(platform::Autostart& autostart) : CommandTable("autostart") {
  add("enable", [&autostart](const Args&, dispatch::CommandCall&) -> Json {
    autostart.enable();
    return nullptr;
  });
  add("disable", [&autostart](const Args&, dispatch::CommandCall&) -> Json {
    autostart.disable();
    return nullptr;
  });
  add("is_enabled", [&autostart](const Args&, dispatch::CommandCall&) -> Json { return autostart.is_enabled(); });
}

ProcessPlugin::ProcessPlugin(platform::Relauncher& relauncher) : CommandTable("process") {
  add("restart", [&relauncher](const Args&, dispatch::CommandCall& call) -> Json {
    // The relaunch is arranged first, while the application still runs; exit is then requested
    // with code 0.
    relauncher.relaunch_after_exit();
    call.app.exit(0);
    return nullptr;
  });
  add("exit", [](const Args& args, dispatch::CommandCall& call) -> Json {
    int code = 0;
    if (const Json* value = args.optional("code")) {
      if (!value->is_number_integer()) args.fail("code", dispatch::invalid_type_detail(*value, "i32"));
      // Clamped to what a process exit status can carry: 300 becomes 255 and -1 becomes 0. Without
      // `code` it stays 0.
      code = static_cast<int>(std::clamp<std::int64_t>(value->get<std::int64_t>(), 0, 255));
    }
    call.app.exit(code);
    return nullptr;
  });
}

UpdaterPlugin::UpdaterPlugin(config::UpdaterSettings settings)
    : CommandTable("updater"), settings_(settings) {
  // The handler ignores its arguments and throws the same text for each of the four names.
  for (const auto* command : {"check", "download", "download_and_install", "install"}) {
    add(command, [](const Args&, dispatch::CommandCall&) -> Json {
      throw CommandError(std::string(texts::kUpdaterUnavailable));
    });
  }
}

AppModule::AppModule() : CommandTable("app") {
  add("name", [](const Args&, dispatch::CommandCall&) -> Json { return config::kProductName; });
  add("version", [](const Args&, dispatch::CommandCall&) -> Json { return config::kVersion; });
  // The shell is built with the application: one version for both.
  add("shell_version", [](const Args&, dispatch::CommandCall&) -> Json { return config::kVersion; });
  add("identifier", [](const Args&, dispatch::CommandCall&) -> Json { return config::kIdentifier; });
  add("supports_multiple_windows", [](const Args&, dispatch::CommandCall&) -> Json { return true; });
  add_unsupported({"bundle_type", "register_listener", "remove_listener"});
}

}  // namespace vantrel_orvane_lib::plugins
