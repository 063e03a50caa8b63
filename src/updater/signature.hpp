#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vantrel_orvane_lib::updater {

// A minisign public key: its 8-byte identifier and the Ed25519 key.
struct PublicKey {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> key{};
};

// The key from the Base64 of a public-key file (comment line, then the key line), as the
// build settings carry it.
Result<PublicKey> parse_public_key(std::string_view base64_file);

// Checks `file` against the text of its .minisig file before anything reads it further: the
// key identifier must be `key`'s; "ED" signs the BLAKE2b-512 of the file, legacy "Ed" the file
// itself; then the global signature covers the signature and the trusted comment, which it gives.
Result<std::string> verify_file(const std::filesystem::path& file, std::string_view minisig, const PublicKey& key);

// The version a trusted comment names: the value of its one "version:" field (fields are
// separated by tabs, as in "timestamp:1765900000\tfile:vantrel-orvane-0.3.1.tar.gz\tversion:0.3.1");
// nothing when it names none (or an empty one), or more than one.
std::optional<std::string> signed_version(std::string_view trusted_comment);

}  // namespace vantrel_orvane_lib::updater
