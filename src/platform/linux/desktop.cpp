/*
 * Linux desktop services built on files and processes: opening a URL with a program, an autostart
 * entry, named text files in a directory, and restarting the program once it has exited. The make_
 * functions hand these out behind platform interfaces, and failures are mostly thrown as
 * PlatformError. Autostart entries and named files are both saved through write_file_atomically,
 * so a reader finds the old or the new content. The /proc readers at the end yield a program path
 * and argument list in the form that the relauncher takes.
 */
#include "platform/linux/desktop.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/error.hpp"
#include "platform/installation.hpp"

extern char** environ;

namespace vantrel_orvane_lib::platform::linux_impl {

namespace fs = std::filesystem;

namespace {

std::string system_error(std::string_view what, int error) { return std::string(what) + " : " + std::strerror(error); }

// A variable that is unset, empty or relative is ignored: with XDG_CONFIG_HOME=conf and
// HOME=/home/u the result is /home/u/.config.
fs::path xdg_dir(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') throw PlatformError("dossier personnel introuvable (HOME)");
  return fs::path(home) / fallback;
}

// The pointers borrow the strings' own buffers, so the vector passed in must stay alive and
// unchanged until the exec or spawn call is done. The null at the end is what those calls use to
// find the end of the list.
std::vector<char*> argv_of(std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Desktop-entry Exec value for one program path: quoted, with the quoting and value escapes.
std::string exec_value(const fs::path& executable) {
  std::string quoted = "\"";
  for (const char c : executable.string()) {
    // A newline or other control character would break the one-line entry. The cast keeps UTF-8
    // bytes above 0x7F from counting as negative and being refused.
    if (static_cast<unsigned char>(c) < 0x20) throw PlatformError("chemin du programme non pris en charge");
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // Second pass, over the quoted text: the entry format undoes its own backslash escapes before
  // the quoting is read, and % starts a field code. So /opt/a$b%c is "/opt/a\$b%c" after the first
  // pass and "/opt/a\\$b%%c" here.
  std::string value;
  for (const char c : quoted) {
    if (c == '\\') value += '\\';
    if (c == '%') value += '%';
    value += c;
  }
  return value;
}

class ProgramUrlOpener final : public UrlOpener {
 public:
  explicit ProgramUrlOpener(std::string program) : program_(std::move(program)) {}

  void open(const std::string& url) override {
    std::vector<std::string> arguments{program_, url};
    auto argv = argv_of(arguments);
    pid_t pid = 0;
    // The error is the return value, not errno. The URL travels as one argument and no shell
    // parses it.
    const int error = posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) throw PlatformError(system_error("Impossible d’ouvrir l’adresse", error));
    // The handler may outlive the call (a browser it starts); reap it whenever it ends.
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }

 private:
  std::string program_;
};

class XdgAutostart final : public Autostart {
 public:
  XdgAutostart(fs::path file, std::string name, fs::path executable)
      : file_(std::move(file)), name_(std::move(name)), executable_(std::move(executable)) {}

  void enable() override {
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    if (ec) throw PlatformError("dossier de démarrage automatique inaccessible : " + ec.message());
    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Version=1.0\n"
          << "Name=" << name_ << "\n"
          << "Exec=" << exec_value(executable_) << "\n"
          << "Terminal=false\n"
          << "X-GNOME-Autostart-enabled=true\n";
    // The whole entry is replaced, so enabling also undoes a switch-off made in the desktop's
    // settings.
    write_file_atomically(file_, entry.str());
  }

  void disable() override {
    std::error_code ec;
    // Removing a file that is not there sets no error, so disabling twice is fine.
    fs::remove(file_, ec);
    if (ec) throw PlatformError("suppression de l’entrée de démarrage impossible : " + ec.message());
  }

  bool is_enabled() override {
    // A directory opens as a stream too, and reads as an entry with nothing switched off.
    std::error_code ec;
    if (!fs::is_regular_file(file_, ec)) return false;
    std::ifstream in(file_);
    if (!in) return false;
    // An entry that the user switched off in the desktop's settings stays on disk.
    std::string line;
    bool in_entry = false;
    while (std::getline(in, line)) {
      // Each group header decides anew whether the following lines count; the same keys under
      // another group, such as an action, are passed over.
      if (!line.empty() && line[0] == '[') in_entry = line == "[Desktop Entry]";
      if (!in_entry) continue;
      if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    }
    return true;
  }

 private:
  fs::path file_;
  std::string name_;
  fs::path executable_;
};

class DirectoryFiles final : public KeyValueFiles {
 public:
  explicit DirectoryFiles(fs::path directory) : directory_(std::move(directory)) {}

  std::optional<std::string> read(std::string_view name) override {
    const fs::path path = checked(name);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::error_code ec;
      // A missing file is a normal answer, an empty optional; one that exists but cannot be opened
      // is an error.
      if (!fs::exists(path, ec)) return std::nullopt;
      throw PlatformError("fichier « " + std::string(name) + " » illisible");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void write(std::string_view name, std::string_view text) override {
    const fs::path path = checked(name);
    std::error_code ec;
    fs::create_directories(directory_, ec);
    if (ec) throw PlatformError("dossier de données inaccessible : " + ec.message());
    write_file_atomically(path, text);
  }

 private:
  // Both read and write go through here, so a name is checked before it is joined to the
  // directory.
  fs::path checked(std::string_view name) const {
    if (!is_plain_file_name(name)) throw PlatformError("nom de fichier refusé : « " + std::string(name) + " »");
    return directory_ / fs::path(std::string(name));
  }

  fs::path directory_;
};

class ExecRelauncher final : public Relauncher {
 public:
  ExecRelauncher(fs::path executable, std::vector<std::string> arguments)
      : executable_(std::move(executable)), arguments_(std::move(arguments)) {}

  void relaunch_after_exit() override {
    // Already arranged: a restart asked again before the exit must not start a second program.
    if (keep_alive_fd_ >= 0) return;
    // The child waits on a pipe whose only writer is this process (close-on-exec, so no
    // other child holds it): end of file means we are gone, and it becomes the new program.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw PlatformError(system_error("Redémarrage impossible", errno));
    // The path and argv are built before the fork because allocating memory in the child could
    // deadlock on a lock that another thread held at that moment.
    std::string path = executable_.string();
    std::vector<std::string> arguments = arguments_;
    // The list is the complete argv, program name included, so an empty one still needs its first
    // element.
    if (arguments.empty()) arguments.push_back(path);
    auto argv = argv_of(arguments);
    const pid_t pid = fork();
    if (pid < 0) {
      // Saved first, as the closes below may change errno.
      const int error = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      throw PlatformError(system_error("Redémarrage impossible", error));
    }
    // The child first drops its own copy of the write end; while it held one, its read could never
    // reach end of file.
    if (pid == 0) {
      // Only async-signal-safe calls from here on.
      ::close(fds[1]);
      // A session of its own keeps the child from being hung up along with the old program's
      // terminal.
      setsid();
      char byte;
      // Nothing is ever written to the pipe, so the read blocks until end of file returns 0; an
      // interrupted read gives -1 and is tried again.
      while (::read(fds[0], &byte, 1) != 0) {
      }
      ::close(fds[0]);
      execv(path.c_str(), argv.data());
      // Reached only if execv failed. _exit skips the exit handlers and stream buffers copied from
      // the parent.
      _exit(127);
    }
    ::close(fds[0]);
    keep_alive_fd_ = fds[1];  // closed by the kernel when this process ends
  }

 private:
  fs::path executable_;
  std::vector<std::string> arguments_;
  // -1 until a restart is arranged; then the write end, which must stay open because closing it
  // early would start the new program while this one still runs.
  int keep_alive_fd_ = -1;
};

}  // namespace

fs::path xdg_data_home() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }
fs::path xdg_config_home() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }

void write_file_atomically(const fs::path& path, std::string_view text) {
  // The temporary file sits beside the target, as a rename is atomic only within one file system.
  // mkostemp overwrites the X's in place, so temp then holds the real name.
  std::string temp = path.string() + ".tmp-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throw PlatformError(system_error("écriture de « " + path.filename().string() + " » impossible", errno));
  const auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw PlatformError(system_error("écriture de « " + path.filename().string() + " » impossible", error));
  };
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    // A write may take only part of the text: if 4096 of 10000 bytes go through, the next one
    // starts at offset 4096 with 5904 left.
    written += static_cast<std::size_t>(n);
  }
  // The content must be on disk before the rename; otherwise a crash could leave the final name on
  // an empty or partial file.
  if (::fsync(fd) != 0) fail(errno);
  // The descriptor must not be closed again after a failed close, so this path does not use fail.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throw PlatformError(system_error("écriture de « " + path.filename().string() + " » impossible", error));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throw PlatformError(system_error("écriture de « " + path.filename().string() + " » impossible", error));
  }
  // The rename itself must reach the disk too.
  if (const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::unique_ptr<UrlOpener> make_url_opener(std::string program) {
  return std::make_unique<ProgramUrlOpener>(std::move(program));
}

std::unique_ptr<Autostart> make_xdg_autostart(const fs::path& directory, const std::string& file_stem,
                                              std::string display_name, fs::path executable) {
  return std::make_unique<XdgAutostart>(directory / (file_stem + ".desktop"), std::move(display_name),
                                        std::move(executable));
}

std::unique_ptr<KeyValueFiles> make_directory_files(fs::path directory) {
  return std::make_unique<DirectoryFiles>(std::move(directory));
}

// The program path is settled when the relauncher is made, not at the moment of exit.
std::unique_ptr<Relauncher> make_relauncher(fs::path executable, std::vector<std::string> arguments) {
  // From an installation the version that `current` names starts, which an update may have changed.
  if (const auto root = installation_root(executable)) executable = current_program(*root, executable);
  return std::make_unique<ExecRelauncher>(std::move(executable), std::move(arguments));
}

fs::path current_executable() {
  std::error_code ec;
  std::string path = fs::read_symlink("/proc/self/exe", ec).string();
  if (ec) throw PlatformError("chemin du programme introuvable : " + ec.message());
  // After an update replaced the file, the link names the old one as deleted.
  constexpr std::string_view deleted = " (deleted)";
  // "/opt/app (deleted)" loses its last 10 characters and becomes "/opt/app".
  if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
  return path;
}

// The kernel ends each argument with a NUL, so empty arguments are kept and the last NUL adds no
// extra one. If the file cannot be read the list is empty, which the relauncher accepts.
std::vector<std::string> current_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  std::string argument;
  while (std::getline(in, argument, '\0')) arguments.push_back(argument);
  return arguments;
}

}  // namespace vantrel_orvane_lib::platform::linux_impl
