#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/http_client.hpp"
#include "shell/plugins/updater_plugin.hpp"
#include "updater/installation.hpp"
#include "updater/signature.hpp"
#include "updater/version.hpp"

namespace vantrel_orvane_lib::updater {

struct Settings {
  std::string endpoint;    // the release manifest's address
  std::string public_key;  // Base64 of the minisign public-key file
  // Test mode (a program started for automation with ORVANE_UPDATER_TEST): plain HTTP to
  // 127.0.0.1 is accepted besides HTTPS.
  bool loopback_http = false;
  std::string running_version;
  std::filesystem::path executable = {};  // the running program, resolved
  // The largest archive `download` takes, in MiB (a build setting).
  std::uint32_t max_archive_mib = 0;
};

// The self-update: the manifest at the endpoint, the archive downloaded into the installation's
// staging, checked against the configured key before anything is unpacked, then swapped in.
class Updater final : public plugins::SelfUpdate {
 public:
  Updater(Settings settings, std::shared_ptr<platform::HttpClient> http);

  Result<std::optional<Found>> check() override;
  Result<std::filesystem::path> download(const Found& update, const OnProgress& progress) override;
  Result<void> install(const Found& update, const std::filesystem::path& archive) override;
  void cancel() override;
  void clear_staging() override;

 private:
  Result<long> fetch(const std::string& url, platform::HttpClient::Handlers& handlers);

  Settings settings_;
  std::shared_ptr<platform::HttpClient> http_;
  std::atomic<bool> cancelled_{false};
};

// The settings of this start: `configured`, or, for a program started with --automation, the
// endpoint and key of ORVANE_UPDATER_TEST (`test_value`, null when unset), {"endpoint": URL,
// "pubkey": BASE64}, with plain HTTP to 127.0.0.1 then accepted. `warning` gets the log line
// that says why a value that is set was not taken.
Settings settings_for_start(Settings configured, const char* test_value, bool automation,
                            std::optional<std::string_view>& warning);

}  // namespace vantrel_orvane_lib::updater
