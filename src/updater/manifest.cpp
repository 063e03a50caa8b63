/*
 * Turns the bytes of a release manifest into a `Release` and decides which addresses may be
 * fetched. Parsing runs from the cheapest test to the dearest: size, nesting depth, JSON syntax,
 * then the required fields, and the first failure returns its reason. The address is not judged
 * while parsing, so a caller passes it to the address check before fetching.
 */
#include "updater/manifest.hpp"

#include "core/dispatch.hpp"
#include "updater/texts.hpp"
#include "updater/version.hpp"

namespace vantrel_orvane_lib::updater {

namespace {

constexpr std::size_t kMaxManifestNesting = 32;

Error unreadable(std::string_view detail) {
  return Error{std::string(texts::kManifestUnreadable) + std::string(detail)};
}

// A value of another type counts as absent: `"notes": 5` gives nullopt, and a required key then
// fails with its missing-field reason.
std::optional<std::string> optional_text(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Lowers `text` alone, so `prefix` must already be in lower case.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

Result<Release> parse_manifest(std::string_view body) {
  if (body.size() > kMaxManifestBytes) return Error{std::string(texts::kManifestTooLarge)};
  // Values are freed recursively: a manifest nested without bound would overflow the stack.
  if (dispatch::nests_deeper_than(body, kMaxManifestNesting)) return unreadable(texts::kTooDeep);
  // The `false` turns parse exceptions off; bad syntax gives a discarded value, tested next.
  Json manifest = Json::parse(body, nullptr, false);
  if (manifest.is_discarded()) return unreadable("JSON invalide");
  if (!manifest.is_object()) return unreadable(texts::kNotAnObject);
  const auto version = optional_text(manifest, "version");
  if (!version || !parse_version(*version)) return unreadable(texts::kBadVersion);
  const auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object()) return unreadable(texts::kNoPlatform);
  const auto entry = platforms->find(kPlatformKey);
  if (entry == platforms->end() || !entry->is_object()) return unreadable(texts::kNoPlatform);
  auto url = optional_text(*entry, "url");
  if (!url || url->empty()) return unreadable(texts::kNoUrl);
  auto signature = optional_text(*entry, "signature");
  if (!signature || signature->empty()) return unreadable(texts::kNoSignature);
  Release release;
  release.version = *version;
  release.url = std::move(*url);
  release.signature = std::move(*signature);
  release.notes = optional_text(manifest, "notes");
  release.pub_date = optional_text(manifest, "pub_date");
  // Moved last, because `entry` and `platforms` point into `manifest` and the optional texts are
  // read from it just above.
  release.raw = std::move(manifest);
  return release;
}

bool address_allowed(std::string_view url, bool loopback_http_allowed) {
  constexpr std::string_view https = "https://";
  // The scheme alone is refused: at least one character must follow its 8.
  if (starts_with_ci(url, https)) return url.size() > https.size();
  if (!loopback_http_allowed) return false;
  constexpr std::string_view loopback = "http://127.0.0.1";
  if (!url.starts_with(loopback)) return false;
  auto rest = url.substr(loopback.size());
  // A port, then the path: "http://127.0.0.1:80@elsewhere/" names another host.
  if (!rest.empty() && rest.front() == ':') {
    rest.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0) return false;
    rest.remove_prefix(digits);
  }
  return rest.empty() || rest.front() == '/';
}

}  // namespace vantrel_orvane_lib::updater
