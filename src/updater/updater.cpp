/*
 * Carries out a self-update in three steps that the caller runs in order: look for a newer
 * release, download its archive into staging, then verify and install it. The release found in the
 * first step is handed to the other two, while the installation is looked up again from the
 * executable's path when needed. HTTP requests share one helper that applies the address rule and
 * connects the cancel flag. A failed download removes its file, and a refused install empties
 * staging. The settings function at the end chooses what an updater is built with.
 */
#include "updater/updater.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/log.hpp"
#include "updater/manifest.hpp"
#include "updater/signature.hpp"
#include "updater/texts.hpp"

namespace vantrel_orvane_lib::updater {

namespace fs = std::filesystem;

namespace {

// Under the application's own target, so that the default filter lets its lines through.
constexpr std::string_view kTarget = "vantrel_orvane_lib::updater";

Error download_error(std::string_view detail) {
  return Error{std::string(texts::kDownloadFailed) + std::string(detail)};
}

// The archive is the release the manifest announced, and newer than the running program: the
// manifest is not signed, the trusted comment is.
Result<void> check_signed_version(std::string_view trusted_comment, const std::string& announced,
                                  const std::string& running) {
  const auto signed_as = signed_version(trusted_comment);
  if (!signed_as) return Error{std::string(texts::kVersionNotSigned)};
  // Compared as exact text, not by precedence. With 0.4.0 announced and an archive signed as
  // 0.3.1, the update stops here; past this line, `announced` is also what was signed.
  if (*signed_as != announced) return Error{texts::version_mismatch(*signed_as, announced)};
  const auto version = parse_version(announced);
  if (!version) return Error{std::string(texts::kManifestUnreadable) + std::string(texts::kBadVersion)};
  const auto current = parse_version(running);
  // A running version that cannot be parsed refuses the update, since nothing then shows that the
  // archive is newer.
  if (!current || !is_newer(*version, *current)) return Error{texts::not_newer(announced, running)};
  return {};
}

}  // namespace

Updater::Updater(Settings settings, std::shared_ptr<platform::HttpClient> http)
    : settings_(std::move(settings)), http_(std::move(http)) {}

// The handlers receive a pointer to this object's flag, so they must not be used after it is gone.
Result<long> Updater::fetch(const std::string& url, platform::HttpClient::Handlers& handlers) {
  if (!address_allowed(url, settings_.loopback_http)) return Error{std::string(texts::kAddressRefused)};
  handlers.cancelled = &cancelled_;
  return http_->get(url, handlers);
}

Result<std::optional<plugins::SelfUpdate::Found>> Updater::check() {
  std::string body;
  bool too_large = false;
  platform::HttpClient::Handlers handlers;
  // A declared length refuses the body before it arrives; without one, the count in `on_data`
  // applies the limit.
  handlers.on_start = [&too_large](long, std::optional<std::uint64_t> length) {
    too_large = length && *length > kMaxManifestBytes;
    return !too_large;
  };
  handlers.on_data = [&](std::span<const std::uint8_t> data) {
    // Tested before appending, so `body` stays within 1 MiB.
    if (body.size() + data.size() > kMaxManifestBytes) {
      too_large = true;
      return false;
    }
    body.append(reinterpret_cast<const char*>(data.data()), data.size());
    return true;
  };
  const auto status = fetch(settings_.endpoint, handlers);
  // Read before `status`, because the handler's own stop is the real cause whatever the client
  // reports for it.
  if (too_large) return Error{std::string(texts::kManifestTooLarge)};
  if (!status) {
    if (status.error().text == texts::kAddressRefused) return status.error();
    return download_error(status.error().text);
  }
  // No content means no update, which is a success holding an empty optional, not an error.
  if (status.value() == 204) return std::optional<Found>{};
  if (status.value() != 200) return Error{std::string(texts::kManifestStatus) + std::to_string(status.value())};
  auto release = parse_manifest(body);
  if (!release) return release.error();
  const auto offered = parse_version(release.value().version);
  const auto running = parse_version(settings_.running_version);
  if (!offered || !running || !is_newer(*offered, *running)) return std::optional<Found>{};
  // The archive's address comes from the manifest, so it is tested before the release is offered,
  // and again by `fetch` when it is downloaded.
  if (!address_allowed(release.value().url, settings_.loopback_http)) return Error{std::string(texts::kAddressRefused)};
  auto& r = release.value();
  return std::optional<Found>(Found{settings_.running_version, r.version, r.pub_date, r.notes, std::move(r.raw),
                                    std::move(r.url), std::move(r.signature)});
}

Result<fs::path> Updater::download(const Found& update, const OnProgress& progress) {
  auto installation = find_installation(settings_.executable);
  if (!installation) return installation.error();
  const Installation& place = installation.value();
  std::error_code ec;
  fs::create_directories(place.staging(), ec);
  if (ec) return download_error(ec.message());
  const fs::path archive = place.staging() / (update.version + ".tar.gz");
  // `O_TRUNC` drops what an earlier attempt left under the same name, `O_NOFOLLOW` fails if that
  // name is a symbolic link, and 0600 keeps the file to its owner.
  const int fd = ::open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return download_error(std::strerror(errno));

  long status = 0;
  int write_errno = 0;
  // Widened before the shift: 4096 MiB is 2^32 bytes, which would not fit in 32 bits.
  const std::uint64_t max_bytes = std::uint64_t{settings_.max_archive_mib} << 20;
  std::uint64_t received = 0;
  bool too_large = false;
  platform::HttpClient::Handlers handlers;
  handlers.on_start = [&](long answered, std::optional<std::uint64_t> length) {
    // Kept outside the handler so that the failure below can name the server's answer even though
    // the transfer was stopped from here.
    status = answered;
    if (answered != 200) return false;
    too_large = length && *length > max_bytes;
    if (too_large) return false;
    if (progress) progress(Progress{Progress::Kind::Started, length});
    return true;
  };
  handlers.on_data = [&](std::span<const std::uint8_t> data) {
    // Counted before writing, so the block that crosses the limit is not written.
    received += data.size();
    too_large = received > max_bytes;
    if (too_large) return false;
    // `write` may take fewer bytes than asked, so the loop resumes at `written`; an interrupted
    // call is simply retried.
    for (std::size_t written = 0; written < data.size();) {
      const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
      if (n < 0) {
        if (errno == EINTR) continue;
        write_errno = errno;
        return false;
      }
      written += static_cast<std::size_t>(n);
    }
    if (progress) progress(Progress{Progress::Kind::Chunk, data.size()});
    return true;
  };
  auto fetched = fetch(update.url, handlers);
  // Must come before `close`: an error that the system meets while flushing to disk would
  // otherwise go unseen.
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  // One stop can leave several traces, so the most precise cause is tested first. After a 404,
  // `status` names the answer before any error in `fetched` is considered. A cancel wins even if
  // the transfer had finished.
  std::optional<Error> failure;
  if (cancelled_) {
    failure = Error{std::string(texts::kCancelled)};
  } else if (too_large) {
    failure = Error{texts::archive_too_large(settings_.max_archive_mib)};
  } else if (status != 0 && status != 200) {
    failure = download_error("le serveur a répondu " + std::to_string(status));
  } else if (write_errno != 0) {
    failure = download_error(std::strerror(write_errno));
  } else if (!fetched) {
    failure = fetched.error().text == texts::kAddressRefused ? fetched.error() : download_error(fetched.error().text);
  } else if (fetched.value() != 200) {
    failure = download_error("le serveur a répondu " + std::to_string(fetched.value()));
  } else if (!synced) {
    failure = download_error(std::strerror(errno));
  }
  if (failure) {
    // `ec` is ignored so that the first cause is the one reported.
    fs::remove(archive, ec);
    return *failure;
  }
  if (progress) progress(Progress{Progress::Kind::Finished, std::nullopt});
  return archive;
}

Result<void> Updater::install(const Found& update, const fs::path& archive) {
  auto installation = find_installation(settings_.executable);
  if (!installation) return installation.error();
  const Installation& place = installation.value();
  // The trusted comment, when the signature held, goes to the log beside the cause.
  auto refuse = [&](Error error, std::string_view trusted_comment = {}) -> Result<void> {
    // Qualified, because the plain name would find the member function, which takes no argument.
    // After a refusal the archive is gone, and another try needs a new download.
    updater::clear_staging(place);
    if (trusted_comment.empty()) {
      log::warn(kTarget, texts::kRefused, {{"cause", error.text}});
    } else {
      log::warn(kTarget, texts::kRefused, {{"cause", error.text}, {"trusted_comment", trusted_comment}});
    }
    return error;
  };
  // Only an archive that this updater put in staging is installed.
  std::error_code ec;
  // The parent is compared as written, without resolving it, so the path must be in the form
  // `download` returned. `symlink_status` does not follow links, so a link placed in staging is
  // refused.
  if (archive.parent_path() != place.staging() || !fs::is_regular_file(fs::symlink_status(archive, ec)))
    return refuse(Error{std::string(texts::kNoSuchDownload)});
  // The configured key is first decoded here, so a malformed one shows up only after the download.
  auto key = parse_public_key(settings_.public_key);
  if (!key) return refuse(key.error());
  const auto trusted = verify_file(archive, update.signature, key.value());
  if (!trusted) return refuse(trusted.error());
  // A valid signature shows who signed the archive, not which release it is: an older signed
  // archive would pass too. The version check closes that gap before anything is unpacked.
  if (auto bound = check_signed_version(trusted.value(), update.version, settings_.running_version); !bound)
    return refuse(bound.error(), trusted.value());
  auto installed = install_release(place, archive, update.version);
  if (!installed) return refuse(installed.error());
  log::info(kTarget, texts::kInstalled, {{"version", update.version}});
  return {};
}

// Only sets the flag; the transfer sees it through the pointer placed by `fetch`, and `download`
// reads it once more after the transfer.
void Updater::cancel() { cancelled_ = true; }

void Updater::clear_staging() {
  // Outside an installation there is no staging to empty, so the lookup error is dropped.
  if (auto installation = find_installation(settings_.executable)) updater::clear_staging(installation.value());
}

Settings settings_for_start(Settings configured, const char* test_value, bool automation,
                            std::optional<std::string_view>& warning) {
  // Clears what the caller's variable held, so a warning afterwards belongs to this call.
  warning.reset();
  if (test_value == nullptr || *test_value == '\0') return configured;
  if (!automation) {
    warning = texts::kTestModeIgnored;
    return configured;
  }
  const Json value = Json::parse(std::string_view(test_value), nullptr, false);
  // The order matters: `[]` on a const JSON object requires the key to exist, so `contains` comes
  // first.
  const bool usable = !value.is_discarded() && value.is_object() && value.contains("endpoint") &&
                      value["endpoint"].is_string() && value.contains("pubkey") && value["pubkey"].is_string();
  if (!usable) {
    warning = texts::kTestModeUnreadable;
    return configured;
  }
  // Changed together once both values passed, so a test endpoint is not paired with the configured
  // key.
  configured.endpoint = value["endpoint"].get<std::string>();
  configured.public_key = value["pubkey"].get<std::string>();
  configured.loopback_http = true;
  return configured;
}

}  // namespace vantrel_orvane_lib::updater
