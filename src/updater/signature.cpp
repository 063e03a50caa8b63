/*
 * Checks a file against a minisign signature with libsodium, and reads the public key and the
 * signed version that go with it. The key and the signature text are split into lines, their
 * Base64 is decoded, and exact lengths are required before a byte is picked out by position.
 * Verification hands back the trusted comment once both signatures hold, and that comment is what
 * the version should be read from.
 */
#include "updater/signature.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "updater/texts.hpp"

namespace vantrel_orvane_lib::updater {

namespace {

constexpr std::size_t kSignatureLength = crypto_sign_BYTES;  // 64
// Two algorithm bytes, eight identifier bytes, then the key: 2 + 8 + 32 = 42 bytes once decoded. A
// signature line has the same head, so 2 + 8 + 64 = 74.
constexpr std::size_t kKeyLineLength = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t kSignatureLineLength = 2 + 8 + kSignatureLength;
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";

// `sodium_init` gives 1 when the library was already initialised, hence `>= 0`. The static runs it
// once, even with several threads.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Strict decoding: no characters are ignored, and since sodium reports where it stopped instead of
// failing on leftovers, `end` must be the end of the text. A trailing newline is therefore
// refused. Four characters give three bytes, and the extra 3 leave room for an incomplete group.
std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// The file's lines without their ends ("\n" or "\r\n").
std::vector<std::string_view> lines_of(std::string_view text) {
  // These are views into `text`, so the caller must keep the decoded buffer alive while it uses
  // them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // A final newline adds no empty line: "a\nb\n" gives two lines, because the loop ends once
    // `text` is empty.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// `unique_ptr` skips its deleter on null, so a failed `fopen` does not reach `fclose`.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Feeds the file to `consume` in blocks; false when it cannot be read.
template <class Consume>
bool read_blocks(const std::filesystem::path& file, Consume consume) {
  std::unique_ptr<std::FILE, FileCloser> in(std::fopen(file.c_str(), "rb"));
  if (!in) return false;
  std::vector<std::uint8_t> block(std::size_t{1} << 20);
  for (;;) {
    const std::size_t n = std::fread(block.data(), 1, block.size(), in.get());
    if (n > 0) consume(block.data(), n);
    // A short read means end of file or an error, and `ferror` tells which. A file of exactly 1
    // MiB takes a second read that returns 0. Blocks may already have been consumed when this
    // gives false, so the caller must drop what it gathered.
    if (n < block.size()) return std::ferror(in.get()) == 0;
  }
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view base64_file) {
  if (!sodium_ready()) return Error{std::string(texts::kBadPublicKey)};
  const auto file = from_base64(base64_file);
  if (!file) return Error{std::string(texts::kBadPublicKey)};
  // The setting is Base64 around the whole key file, whose second line is Base64 again, hence the
  // two decodings.
  const auto lines = lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (lines.size() < 2 || !lines[0].starts_with(kUntrustedPrefix)) return Error{std::string(texts::kBadPublicKey)};
  const auto key_line = from_base64(lines[1]);
  if (!key_line || key_line->size() != kKeyLineLength || (*key_line)[0] != 'E' || (*key_line)[1] != 'd')
    return Error{std::string(texts::kBadPublicKey)};
  PublicKey key;
  // Bytes 2 to 9 are the identifier and 10 to 41 the key; the length check above keeps both copies
  // in bounds.
  std::copy_n(key_line->begin() + 2, key.id.size(), key.id.begin());
  std::copy_n(key_line->begin() + 10, key.key.size(), key.key.begin());
  return key;
}

Result<std::string> verify_file(const std::filesystem::path& file, std::string_view minisig, const PublicKey& key) {
  if (!sodium_ready()) return Error{std::string(texts::kSignatureUnreadable)};
  const auto lines = lines_of(minisig);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix))
    return Error{std::string(texts::kSignatureUnreadable)};
  const auto signature_line = from_base64(lines[1]);
  const auto global = from_base64(lines[3]);
  if (!signature_line || signature_line->size() != kSignatureLineLength || !global ||
      global->size() != kSignatureLength)
    return Error{std::string(texts::kSignatureUnreadable)};
  const std::uint8_t a = (*signature_line)[0];
  const std::uint8_t b = (*signature_line)[1];
  const bool hashed = a == 'E' && b == 'D';
  const bool legacy = a == 'E' && b == 'd';
  if (!hashed && !legacy) return Error{std::string(texts::kSignatureUnreadable)};
  // The identifier proves nothing by itself; comparing it first gives a clearer reason than a
  // failed signature would.
  if (!std::equal(key.id.begin(), key.id.end(), signature_line->begin() + 2))
    return Error{std::string(texts::kOtherKey)};
  const std::uint8_t* signature = signature_line->data() + 10;

  // Starts as failed, so success can come only from a verification call.
  int verified = -1;
  if (hashed) {
    crypto_generichash_state state;
    // An unkeyed 64-byte digest fed block by block, so memory use does not grow with the archive.
    // The legacy branch has to hold the whole file, since the signature is over its bytes.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    if (!read_blocks(file,
                     [&](const std::uint8_t* data, std::size_t n) { crypto_generichash_update(&state, data, n); }))
      return Error{std::string(texts::kArchiveUnreadable)};
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    verified = crypto_sign_verify_detached(signature, digest.data(), digest.size(), key.key.data());
  } else {
    std::vector<std::uint8_t> whole;
    if (!read_blocks(file, [&](const std::uint8_t* data, std::size_t n) { whole.insert(whole.end(), data, data + n); }))
      return Error{std::string(texts::kArchiveUnreadable)};
    verified = crypto_sign_verify_detached(signature, whole.data(), whole.size(), key.key.data());
  }
  if (verified != 0) return Error{std::string(texts::kSignatureMismatch)};

  const std::string_view trusted = lines[2].substr(kTrustedPrefix.size());
  // The global signature is over the 64 signature bytes followed by the comment without its
  // prefix. This ties the comment to this archive: one taken from another signature fails here.
  std::vector<std::uint8_t> covered(signature, signature + kSignatureLength);
  covered.insert(covered.end(), trusted.begin(), trusted.end());
  if (crypto_sign_verify_detached(global->data(), covered.data(), covered.size(), key.key.data()) != 0)
    return Error{std::string(texts::kTrustedCommentMismatch)};
  return std::string(trusted);
}

std::optional<std::string> signed_version(std::string_view trusted_comment) {
  constexpr std::string_view kField = "version:";
  std::optional<std::string> version;
  // The walk goes on after a match, since a later duplicate must cancel it:
  // "version:1.0.0\tversion:2.0.0" gives nothing.
  while (true) {
    const auto end = trusted_comment.find('\t');
    const std::string_view field = trusted_comment.substr(0, end);
    if (field.starts_with(kField)) {
      if (version) return std::nullopt;
      version = std::string(field.substr(kField.size()));
    }
    if (end == std::string_view::npos) return version && !version->empty() ? version : std::nullopt;
    trusted_comment.remove_prefix(end + 1);
  }
}

}  // namespace vantrel_orvane_lib::updater
