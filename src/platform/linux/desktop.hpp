#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/autostart.hpp"
#include "platform/key_value_files.hpp"
#include "platform/relauncher.hpp"
#include "platform/url_opener.hpp"

namespace vantrel_orvane_lib::platform::linux_impl {

// XDG base directories: the variable when it holds an absolute path, else under $HOME.
std::filesystem::path xdg_data_home();
std::filesystem::path xdg_config_home();

// Replaces `path` with `text`: a temporary file beside it, flushed to disk, then renamed
// over it, so a crash leaves the old or the new content, never a mix. Throws PlatformError.
void write_file_atomically(const std::filesystem::path& path, std::string_view text);

// Runs `program` (looked up in PATH) with the address as its one argument.
std::unique_ptr<UrlOpener> make_url_opener(std::string program = "xdg-open");

// An XDG autostart entry `<file_stem>.desktop` in `directory` that starts `executable`.
std::unique_ptr<Autostart> make_xdg_autostart(const std::filesystem::path& directory, const std::string& file_stem,
                                              std::string display_name, std::filesystem::path executable);

// Files of `directory`, created when first written.
std::unique_ptr<KeyValueFiles> make_directory_files(std::filesystem::path directory);

// Starts `executable` with `arguments` (argv[0] first) once this process has exited; for an
// installed program, the version that <root>/current names then.
std::unique_ptr<Relauncher> make_relauncher(std::filesystem::path executable, std::vector<std::string> arguments);

// The running program's path and command line, from /proc.
std::filesystem::path current_executable();
std::vector<std::string> current_arguments();

}  // namespace vantrel_orvane_lib::platform::linux_impl
