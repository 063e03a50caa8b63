#pragma once

#include <memory>
#include <string>

namespace vantrel_orvane_lib::platform {

// Opens an address with the desktop's default handler. Callers decide which addresses may be
// opened; this only hands the one it is given to the handler. Throws PlatformError.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual void open(const std::string& url) = 0;
};

// Opens addresses with the desktop's handler for them.
std::unique_ptr<UrlOpener> make_url_opener();

}  // namespace vantrel_orvane_lib::platform
