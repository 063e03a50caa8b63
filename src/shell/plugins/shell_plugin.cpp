/*
 * Opens web, mail and phone addresses outside the web view. The page script catches clicks on
 * `_blank` links and calls `open`, which checks the address again with is_openable_url before the
 * opener gets it, since a page can also call the command directly.
 */
#include "shell/plugins/shell_plugin.hpp"

#include <algorithm>
#include <cctype>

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

bool is_openable_url(std::string_view url) {
  std::string lower;
  for (const char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t scheme = 0;
  for (const std::string_view prefix : {"http://", "https://", "mailto:", "tel:"}) {
    if (std::string_view(lower).starts_with(prefix)) scheme = prefix.size();
  }
  // A bare scheme is refused: "tel:" has size 4 and scheme 4, while "TEL:1" has size 5 and passes.
  if (scheme == 0 || url.size() == scheme) return false;
  return std::none_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

ShellPlugin::ShellPlugin(platform::UrlOpener& opener) : CommandTable("shell") {
  // The opener is held by reference and must outlive the plugin.
  add("open", [&opener](const Args& args, dispatch::CommandCall&) -> Json {
    const std::string path = args.string("path");
    if (args.optional("with")) throw CommandError(std::string(texts::kOpenWithRefused));
    if (!is_openable_url(path)) throw CommandError(texts::url_refused(path));
    opener.open(path);
    return nullptr;
  });
  add_unsupported({"execute", "kill", "spawn", "stdin_write"});
}

std::string ShellPlugin::page_script() const { return std::string(kLinkScript); }

}  // namespace vantrel_orvane_lib::plugins
