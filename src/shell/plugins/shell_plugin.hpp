#pragma once

#include <string>
#include <string_view>

#include "platform/url_opener.hpp"
#include "shell/plugins/module.hpp"

namespace vantrel_orvane_lib::plugins {

// Whether the shell plugin may open `url`: http, https, mailto and tel addresses only.
bool is_openable_url(std::string_view url);

// `shell`: opens http, https, mailto and tel addresses with the desktop's handler, and sends
// clicks on such links with target "_blank" there instead of a new web view.
class ShellPlugin : public CommandTable {
 public:
  explicit ShellPlugin(platform::UrlOpener& opener);
  std::string page_script() const override;
};

}  // namespace vantrel_orvane_lib::plugins
