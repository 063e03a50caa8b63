/*
 * Unpacks a gzip-compressed tar one entry at a time and stops at the first entry or write that
 * fails. Each name is reduced to a path below the destination, and its type checked, before
 * anything is created for it. File data then streams through one shared buffer into a newly
 * created file, which is synced before the next entry. The last step confirms that the main
 * program arrived.
 */
#include "updater/archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/texts.hpp"

namespace vantrel_orvane_lib::updater {

namespace fs = std::filesystem;

namespace {

struct ArchiveCloser {
  void operator()(struct archive* a) const { archive_read_free(a); }
};

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The entry's path relative to the version folder ("./" prefixes and a trailing "/" dropped),
// or nothing when it is absolute, climbs with "..", or is empty.
std::optional<fs::path> relative_path(std::string_view name) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  fs::path out;
  while (!name.empty()) {
    const auto slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    // Refused wherever it stands: "a/../b" fails even though it would end up inside the folder.
    if (part == "..") return std::nullopt;
    // Empty and "." parts vanish, so "./bin//tool/" gives "bin/tool".
    if (!part.empty() && part != ".") out /= std::string(part);
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  // An empty path is not a refusal: "./" names the destination itself, and the caller skips it.
  if (out.empty()) return fs::path{};
  return out;
}

Error write_error(int error) { return Error{std::string(texts::kWriteFailed) + std::strerror(error)}; }

}  // namespace

Result<void> unpack_release(const fs::path& archive_path, const fs::path& destination) {
  std::unique_ptr<struct archive, ArchiveCloser> in(archive_read_new());
  if (!in) return Error{std::string(texts::kArchiveUnreadable)};
  archive_read_support_filter_gzip(in.get());
  archive_read_support_format_tar(in.get());
  if (archive_read_open_filename(in.get(), archive_path.c_str(), std::size_t{1} << 16) != ARCHIVE_OK)
    return Error{std::string(texts::kArchiveUnreadable)};
  std::error_code ec;
  fs::create_directories(destination, ec);
  if (ec) return write_error(ec.value());

  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    struct archive_entry* entry = nullptr;
    const int status = archive_read_next_header(in.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // Warnings from the library end the unpacking too, as anything but ARCHIVE_OK does.
    if (status != ARCHIVE_OK) return Error{std::string(texts::kArchiveUnreadable)};
    const char* raw_name = archive_entry_pathname(entry);
    const std::string name = raw_name ? raw_name : "";
    const auto relative = relative_path(name);
    const auto type = archive_entry_filetype(entry);
    // Tested apart from the type, because a hard link in a tar can be reported as a regular file.
    const bool link = archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr;
    if (!relative || link || (type != AE_IFREG && type != AE_IFDIR)) return Error{texts::entry_refused(name)};
    if (relative->empty()) continue;  // "./"
    const fs::path target = destination / *relative;
    if (type == AE_IFDIR) {
      fs::create_directories(target, ec);
      if (ec) return write_error(ec.value());
      continue;
    }
    // A tar may carry a file without an entry for its folder.
    fs::create_directories(target.parent_path(), ec);
    if (ec) return write_error(ec.value());
    // Only the owner's permissions and the execute bits travel; nothing set-id.
    const mode_t mode = (archive_entry_perm(entry) & 0111) != 0 ? 0755 : 0644;
    // O_EXCL turns a name that comes twice, or a file already there, into an error instead of an
    // overwrite.
    Fd out{::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)};
    if (out.fd < 0) return write_error(errno);
    for (;;) {
      const la_ssize_t n = archive_read_data(in.get(), buffer.data(), buffer.size());
      if (n < 0) return Error{std::string(texts::kArchiveUnreadable)};
      if (n == 0) break;
      // A write may take fewer bytes than asked, so the rest is offered again from where it
      // stopped.
      for (la_ssize_t written = 0; written < n;) {
        const ssize_t w = ::write(out.fd, buffer.data() + written, static_cast<std::size_t>(n - written));
        if (w < 0) {
          if (errno == EINTR) continue;
          return write_error(errno);
        }
        written += w;
      }
    }
    // Success is reported after the contents are synced, as the caller may put the folder into use
    // right away.
    if (::fsync(out.fd) != 0) return write_error(errno);
  }
  const fs::path program = destination / std::string(kProgramPath);
  // symlink_status does not follow a link, and a missing path is not a regular file either, so
  // both end in the same error.
  if (!fs::is_regular_file(fs::symlink_status(program, ec))) return Error{std::string(texts::kProgramMissing)};
  return {};
}

}  // namespace vantrel_orvane_lib::updater
