#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/error.hpp"
#include "platform/linux/desktop.hpp"

namespace fs = std::filesystem;
using namespace vantrel_orvane_lib::platform;

namespace {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "orvane-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(XdgAutostart, WritesAndRemovesTheEntryAndReadsItBack) {
  TempDir dir;
  const fs::path autostart_dir = dir.path() / "autostart";
  auto autostart = linux_impl::make_xdg_autostart(autostart_dir, "com.vantrel.orvane", "Vantrel Orvane",
                                                  "/opt/Vantrel Orvane/bin/vantrel-orvane");
  EXPECT_FALSE(autostart->is_enabled());
  autostart->enable();
  const fs::path entry = autostart_dir / "com.vantrel.orvane.desktop";
  ASSERT_TRUE(fs::is_regular_file(entry));
  const std::string text = read(entry);
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
  EXPECT_NE(text.find("Name=Vantrel Orvane\n"), std::string::npos);
  EXPECT_NE(text.find("Exec=\"/opt/Vantrel Orvane/bin/vantrel-orvane\"\n"), std::string::npos);
  EXPECT_TRUE(autostart->is_enabled());

  // Switched off in the desktop's own settings: the file stays, start at login is off.
  std::ofstream(entry, std::ios::app) << "Hidden=true\n";
  EXPECT_FALSE(autostart->is_enabled());

  autostart->disable();
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(autostart->is_enabled());
  autostart->disable();  // already off

  // Only a file is an entry.
  fs::create_directories(entry);
  EXPECT_FALSE(autostart->is_enabled());
}

TEST(XdgAutostart, EscapesTheProgramPath) {
  TempDir dir;
  auto autostart = linux_impl::make_xdg_autostart(dir.path(), "x", "X", "/tmp/a \"b\" $c\\d 100%");
  autostart->enable();
  EXPECT_NE(read(dir.path() / "x.desktop").find(R"(Exec="/tmp/a \\"b\\" \\$c\\\\d 100%%")"), std::string::npos);
}

TEST(DirectoryFiles, WritesAtomicallyAndRefusesNamesThatLeaveTheDirectory) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  auto files = linux_impl::make_directory_files(data);
  EXPECT_EQ(files->read("store.json"), std::nullopt);
  files->write("store.json", "{\"a\":1}\n");
  files->write("store.json", "{\"a\":2}\n");
  EXPECT_EQ(files->read("store.json"), "{\"a\":2}\n");
  // No temporary file is left beside it, and the file is private.
  EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1);
  struct stat info {};
  ASSERT_EQ(stat((data / "store.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The longest name whose temporary file still fits; one more and it could never be written.
  const std::string longest(244, 'n');
  files->write(longest, "{}\n");
  EXPECT_EQ(files->read(longest), "{}\n");
  for (const std::string& name : std::initializer_list<std::string>{"../escape.json", "/tmp/abs.json", "..", ".", "a/b",
                                                                    "a\\b", "", longest + "n"}) {
    EXPECT_THROW(files->write(name, "x"), PlatformError) << name;
    EXPECT_THROW((void)files->read(name), PlatformError) << name;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "escape.json"));
}

TEST(DirectoryFiles, ReportsAWriteThatCannotHappen) {
  TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  auto files = linux_impl::make_directory_files(dir.path() / "file");  // a file, not a directory
  EXPECT_THROW(files->write("store.json", "{}"), PlatformError);
}

// A restart asked again before this process has ended must not start the program twice.
TEST(Relauncher, StartsTheProgramOnceWhenAskedTwice) {
  const pid_t reaper = fork();
  ASSERT_GE(reaper, 0);
  if (reaper == 0) {
    // Orphans come back to this process, so it sees every program that was started.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    if (fork() == 0) {
      try {
        auto relauncher = linux_impl::make_relauncher("/bin/true", {"true"});
        relauncher->relaunch_after_exit();
        relauncher->relaunch_after_exit();
      } catch (...) {
        _exit(100);
      }
      _exit(0);
    }
    int ended = 0, status = 0;
    while (waitpid(-1, &status, 0) > 0) ++ended;
    _exit(ended);
  }
  int status = 0;
  ASSERT_EQ(waitpid(reaper, &status, 0), reaper);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);  // the asking process and one program
}
