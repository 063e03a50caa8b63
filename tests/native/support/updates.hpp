/*
 * Makes the inputs of an update check and of an install, in memory and on disk. A key from
 * make_signing_key signs the bytes that tar_gz packs; minisig turns them into signature text, and
 * manifest wraps that text and a URL in JSON. public_file_base64 gives the matching public half,
 * so both must come from the same SigningKey. The remaining helpers lay out an installed version
 * under a temporary folder and read back what a test left there.
 */
#pragma once

// Releases made by the tests: a signing key of their own (the configured one's secret was
// never kept), .minisig texts, and gzip-compressed tar archives with any kind of entry.

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace vantrel_orvane_lib::testing {

// Standard alphabet with padding. The length libsodium reports includes a NUL: 3 bytes ask for 5
// characters and give 4, and empty input asks for 1 and gives an empty string.
inline std::string base64(const std::uint8_t* data, std::size_t size) {
  std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// The id travels in clear in both the public key line and the signature line, so a reader can
// match the two before it verifies anything.
struct SigningKey {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> sk{};

  // The public-key file in Base64, as ORVANE_UPDATER_PUBKEY and ORVANE_UPDATER_TEST carry it.
  std::string public_file_base64() const {
    // The line holds 2 + 8 + 32 = 42 bytes, which become 56 Base64 characters. The order of
    // algorithm, id and key is fixed by the minisign format.
    std::vector<std::uint8_t> line = {'E', 'd'};
    line.insert(line.end(), id.begin(), id.end());
    line.insert(line.end(), pk.begin(), pk.end());
    // Base64 is applied twice: once to the key line inside the file, then to the whole two-line
    // file, comment included.
    const std::string file = "untrusted comment: minisign public key\n" + base64(line.data(), line.size()) + "\n";
    return base64(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  }
};

// Each call draws a new random key pair, so two keys made with the same id_byte share an id but do
// not verify each other's signatures.
inline SigningKey make_signing_key(std::uint8_t id_byte) {
  // Only a negative result is a failure; a repeated call returns 1, so making several keys in one
  // process works.
  if (sodium_init() < 0) throw std::runtime_error("libsodium");
  SigningKey key;
  key.id.fill(id_byte);
  crypto_sign_keypair(key.pk.data(), key.sk.data());
  return key;
}

// The trusted comment a release of `version` is signed with (docs/updates.md).
inline std::string release_comment(const std::string& version) {
  // Tabs separate the fields. The version appears in the file name and in its own field, and
  // minisig defaults to the comment of 0.3.1, so a release of another version has to pass its own.
  return "timestamp:1765900000\tfile:vantrel-orvane-" + version + ".tar.gz\tversion:" + version;
}

// The .minisig text of `content`: "ED" signs its BLAKE2b-512, legacy "Ed" the content itself.
inline std::string minisig(const SigningKey& key, const std::string& content, bool hashed = true,
                           const std::string& trusted = release_comment("0.3.1")) {
  std::vector<std::uint8_t> message(content.begin(), content.end());
  if (hashed) {
    // The 64-byte digest replaces the content as the signed message; the letter chosen below must
    // agree with this branch, since it tells a verifier which of the two was signed.
    std::vector<std::uint8_t> digest(crypto_generichash_BYTES_MAX);
    crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr, 0);
    message = digest;
  }
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), key.sk.data());
  // 2 + 8 + 64 = 74 bytes, or 100 characters in Base64.
  std::vector<std::uint8_t> line = {'E', static_cast<std::uint8_t>(hashed ? 'D' : 'd')};
  line.insert(line.end(), key.id.begin(), key.id.end());
  line.insert(line.end(), signature.begin(), signature.end());
  // The second signature covers the 64 raw signature bytes followed by the trusted comment's text,
  // without its "trusted comment: " label. It ties the comment to this signature, so it can be
  // made only after the first one.
  std::vector<std::uint8_t> covered(signature.size() + trusted.size());
  std::copy(signature.begin(), signature.end(), covered.begin());
  std::copy(trusted.begin(), trusted.end(), covered.begin() + static_cast<std::ptrdiff_t>(signature.size()));
  std::array<std::uint8_t, crypto_sign_BYTES> global{};
  crypto_sign_detached(global.data(), nullptr, covered.data(), covered.size(), key.sk.data());
  return "untrusted comment: signature from minisign secret key\n" + base64(line.data(), line.size()) +
         "\ntrusted comment: " + trusted + "\n" + base64(global.data(), global.size()) + "\n";
}

// A folder or a device ignores `content`, and only a File has its bytes written to the archive.
struct TarEntry {
  enum class Kind { File, Folder, Symlink, Hardlink, CharDevice } kind = Kind::File;
  std::string name;
  std::string content;  // a file's bytes, a link's target
  unsigned mode = 0644;
};

// A gzip-compressed tar of `entries`, as bytes.
inline std::string tar_gz(const std::vector<TarEntry>& entries) {
  struct archive* out = archive_write_new();
  archive_write_add_filter_gzip(out);
  archive_write_set_format_pax_restricted(out);
  // The output buffer has a fixed size, so room is reserved up front: 1 MiB plus, for each entry,
  // its content and 1024 bytes for headers and padding. One 500-byte file gives 1048576 + 1524 =
  // 1050100.
  std::size_t room = std::size_t{1} << 20;
  for (const auto& e : entries) room += e.content.size() + 1024;  // gzip never grows data by more
  std::vector<char> buffer(room);
  std::size_t used = 0;
  archive_write_open_memory(out, buffer.data(), buffer.size(), &used);
  for (const auto& e : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_perm(entry, e.mode);
    switch (e.kind) {
      case TarEntry::Kind::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        // The header carries the size and is written before the data, so it has to be set here.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        break;
      case TarEntry::Kind::Folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
      case TarEntry::Kind::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.content.c_str());
        break;
      case TarEntry::Kind::Hardlink:
        // A hard link has no file type of its own: it is a regular entry with a link target, and
        // no data follows it.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.content.c_str());
        break;
      case TarEntry::Kind::CharDevice:
        archive_entry_set_filetype(entry, AE_IFCHR);
        archive_entry_set_rdev(entry, 0x0103);
        break;
    }
    archive_write_header(out, entry);
    if (e.kind == TarEntry::Kind::File && !e.content.empty())
      archive_write_data(out, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  // Closing flushes what gzip still holds and the end of the archive, so `used` is final only
  // after this call.
  archive_write_close(out);
  archive_write_free(out);
  // The length is passed because compressed bytes may contain NULs.
  return std::string(buffer.data(), used);
}

// A release whose program is a shell script that says its version.
inline std::vector<TarEntry> release_entries(const std::string& version) {
  // One name starts with "./" and the others do not, so an unpacker meets both spellings in one
  // archive.
  return {{TarEntry::Kind::Folder, "bin", "", 0755},
          {TarEntry::Kind::File, "bin/vantrel-orvane", "#!/bin/sh\necho " + version + "\n", 0755},
          {TarEntry::Kind::File, "./share/notes.txt", "notes", 0644}};
}

// Creates missing parent folders and replaces an existing file. The temporary stream is closed at
// the end of its statement, so the bytes can be read back on return.
inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An installation of `version` under `root`: versions/<version>/bin/vantrel-orvane, current → it.
inline std::filesystem::path make_installation(const std::filesystem::path& root, const std::string& version) {
  const auto program = root / "versions" / version / "bin" / "vantrel-orvane";
  write_bytes(program, "#!/bin/sh\necho " + version + "\n");
  std::filesystem::permissions(program, std::filesystem::perms(0755));
  // The link's target is relative to `root`, so it still resolves if the whole tree is moved. A
  // second installation under the same root throws here, because "current" already exists.
  std::filesystem::create_directory_symlink(std::filesystem::path("versions") / version, root / "current");
  return program;
}

// A folder of its own under the temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-updater-XXXXXX").string();
    // mkdtemp overwrites the X's in place, hence the writable string, and path_ copies the result
    // before that string goes away.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same folder a second time, possibly while the other object still uses
  // it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A release manifest offering `version` for linux-x86_64.
inline std::string manifest(const std::string& version, const std::string& url, const std::string& signature) {
  // Notes and date are the same for every version; the URL and the signature go in as given, with
  // dump escaping the line breaks of a signature text.
  Json m = Json::object();
  m["version"] = version;
  m["notes"] = "Corrections";
  m["pub_date"] = "2026-12-16T10:00:00Z";
  m["platforms"] = Json{{"linux-x86_64", Json{{"signature", signature}, {"url", url}}}};
  return m.dump();
}

// The names in `folder`, sorted; none when it does not exist.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code, a folder that cannot be opened gives an end iterator, so the loop is
  // skipped. Subfolders are listed by name but not entered.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting lets a test compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vantrel_orvane_lib::testing
