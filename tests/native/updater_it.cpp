// The self-update over real HTTP (libcurl against a server of the test's on 127.0.0.1), with a
// key pair made here, and the relauncher of an installation.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_client.hpp"
#include "platform/linux/desktop.hpp"
#include "support/updates.hpp"
#include "updater/manifest.hpp"
#include "updater/updater.hpp"

using namespace vantrel_orvane_lib;
namespace fx = vantrel_orvane_lib::testing;
namespace fs = std::filesystem;

namespace {

using Kind = fx::TarEntry::Kind;
using Progress = plugins::SelfUpdate::Progress;

// Answers each request with the raw bytes scripted for its path, then closes the connection.
class ScriptedServer {
 public:
  // Leaves the port at zero so that the system picks a free one, which getsockname then reports
  // for url(). The socket already listens when the thread starts, so a client may connect as soon
  // as the constructor returns.
  ScriptedServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // The flag is set before the shutdown: the shutdown makes a blocked accept4 return with an
  // error, and the loop then has to find stopping_ true to end. Without it join would wait for a
  // connection that does not come.
  ~ScriptedServer() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }

  // Gives the address under the port picked at construction, so a manifest can only be written
  // once the server exists.
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Replaces what the path answered before, so a test can go through several answers on one
  // server.
  void answer(const std::string& path, std::string raw) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(raw);
  }
  // Announces the true size of the content. A test that wants a wrong length writes the raw answer
  // itself through answer().
  void body(const std::string& path, const std::string& content, int status = 200) {
    answer(path, "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(content.size()) +
                     "\r\nConnection: close\r\n\r\n" + content);
  }
  // Sends no total length: each piece of at most 4096 bytes goes out after its size in
  // hexadecimal, and a zero size ends the body. A content of 5000 bytes becomes a piece marked
  // 1000 (4096 bytes) and one marked 388 (904 bytes).
  void chunked(const std::string& path, const std::string& content) {
    std::string raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (std::size_t at = 0; at < content.size(); at += 4096) {
      const std::string piece = content.substr(at, 4096);
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
      raw += size + piece + "\r\n";
    }
    answer(path, raw + "0\r\n\r\n");
  }

 private:
  // Serves one connection at a time, from the request to the close, so the next client waits in
  // the listen queue meanwhile.
  void serve() {
    while (!stopping_) {
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      // A failed accept goes back to the loop's condition, which is how the destructor's shutdown
      // gets noticed.
      if (client < 0) continue;
      std::string request;
      char buffer[4096];
      // A request may arrive in several reads, so they are gathered until the blank line that ends
      // the headers. A body is not expected.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      // Takes what stands between the first two spaces: "GET /latest.json HTTP/1.1" gives
      // "/latest.json".
      const auto start = request.find(' ') + 1;
      const std::string path = request.substr(start, request.find(' ', start) - start);
      std::string raw;
      {
        // The answer is copied under the lock and sent after its release, so a slow client does
        // not block a test that scripts another answer.
        std::lock_guard lock(mutex_);
        const auto it = answers_.find(path);
        raw = it == answers_.end() ? "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                                   : it->second;
      }
      for (std::size_t sent = 0; sent < raw.size();) {
        // A client may hang up early, for example on an answer it finds too large. MSG_NOSIGNAL
        // turns that into an error here instead of a SIGPIPE that would end the test program.
        const ssize_t n = send(client, raw.data() + sent, raw.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      // Ends the sending side first, then reads until the client closes. Closing with unread input
      // could reset the connection and lose the end of an answer still on its way.
      shutdown(client, SHUT_WR);
      while (read(client, buffer, sizeof buffer) > 0) {
      }
      close(client);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  // Guards answers_, which the test's thread writes and the serving thread reads.
  std::mutex mutex_;
  std::map<std::string, std::string> answers_;
  std::thread thread_;
};

// An installation running 0.3.0 in a temporary folder, with the key its updates are signed with.
// The order of the members matters: root needs dir, and program needs root.
struct Installed {
  fx::TempDir dir;
  fs::path root = dir.path() / "Vantrel Orvane";
  fs::path program = fx::make_installation(root, "0.3.0");
  fx::SigningKey key = fx::make_signing_key(0x5a);
  std::shared_ptr<platform::HttpClient> http = platform::make_http_client();

  // Plain HTTP to the loopback is switched on, because the scripted server has no TLS. The public
  // key is the one of this installation's own pair, and an empty executable stands for the
  // installed program.
  updater::Updater make(const ScriptedServer& server, fs::path executable = {}) {
    return updater::Updater(updater::Settings{server.url("/latest.json"), key.public_file_base64(), true, "0.3.0",
                                              executable.empty() ? program : executable, 256},
                            http);
  }
};

// What a whole update gives: "none", "installed", or the error of the step that failed.
std::string update_once(updater::Updater& updater, std::vector<Progress>* events = nullptr) {
  const auto found = updater.check();
  if (!found) return found.error().text;
  // A check can succeed and still hold no update, which is different from an error.
  if (!found.value()) return "none";
  // The callback is passed in any case and drops the events when the caller gave no list.
  const auto archive = updater.download(*found.value(), [events](const Progress& p) {
    if (events) events->push_back(p);
  });
  if (!archive) return archive.error().text;
  const auto installed = updater.install(*found.value(), archive.value());
  return installed ? "installed" : installed.error().text;
}

}  // namespace

TEST(updater, InstallsASignedReleaseAndKeepsThePreviousVersion) {
  ScriptedServer server;
  Installed app;
  const std::string archive = fx::tar_gz(fx::release_entries("0.3.1"));
  server.body("/latest.json", fx::manifest("0.3.1", server.url("/0.3.1.tar.gz"), fx::minisig(app.key, archive)));
  server.body("/0.3.1.tar.gz", archive);
  auto updater = app.make(server);
  std::vector<Progress> events;
  EXPECT_EQ(update_once(updater, &events), "installed");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().kind, Progress::Kind::Started);
  // The length comes from the Content-Length that body() writes.
  EXPECT_EQ(events.front().length, archive.size());
  EXPECT_EQ(events.back().kind, Progress::Kind::Finished);
  std::uint64_t received = 0;
  for (const auto& e : events)
    if (e.kind == Progress::Kind::Chunk) received += e.length.value_or(0);
  // The number and size of the chunks depend on how the network cuts the transfer, so only their
  // sum is compared.
  EXPECT_EQ(received, archive.size());
  // read_symlink gives the link as stored, so this also fixes that its target is relative to the
  // root.
  EXPECT_EQ(fs::read_symlink(app.root / "current"), fs::path("versions/0.3.1"));
  EXPECT_EQ(fx::read_bytes(app.root / "current/bin/vantrel-orvane"), "#!/bin/sh\necho 0.3.1\n");
  EXPECT_EQ(fx::names_in(app.root / "versions"), (std::vector<std::string>{"0.3.0", "0.3.1"}));
  EXPECT_TRUE(fx::names_in(app.root / ".staging").empty());
}

TEST(updater, ARefusedReleaseLeavesCurrentAndStagingAsTheyWere) {
  // Made with another byte than the installation's key, so the refusal names another key rather
  // than an altered archive.
  const auto other = fx::make_signing_key(0x77);
  const std::string good = fx::tar_gz(fx::release_entries("0.3.1"));
  const std::string climbing = fx::tar_gz({{Kind::File, "bin/vantrel-orvane", "x", 0755}, {Kind::File, "../x", "x"}});
  const std::string older = fx::tar_gz(fx::release_entries("0.2.9"));
  // The signature is a function because each case gets a new installation, and with it a new key
  // that does not exist yet when the table is built.
  struct Case {
    const char* name;
    std::function<std::string(const fx::SigningKey&)> signature;
    std::string archive;
    std::string error;
  };
  std::string tampered = good;
  // Flips one bit and keeps the size, so the download completes and the signature has to catch the
  // change.
  tampered[tampered.size() / 3] ^= 0x10;
  for (const auto& c : std::vector<Case>{
           {"tampered", [&](const fx::SigningKey& key) { return fx::minisig(key, good); }, tampered,
            "Signature de la mise à jour invalide : archive altérée"},
           {"another key", [&](const fx::SigningKey&) { return fx::minisig(other, good); }, good,
            "Mise à jour signée par une autre clé"},
           {"altered trusted comment",
            [&](const fx::SigningKey& key) {
              // Both texts have five characters, and only the trusted comment changes. The
              // archive's own signature still fits, so the error must come from the check of the
              // comment.
              std::string sig = fx::minisig(key, good);
              sig.replace(sig.find("file:"), 5, "fich:");
              return sig;
            },
            good, "Signature de la mise à jour invalide : commentaire de confiance altéré"},
           {"climbing entry", [&](const fx::SigningKey& key) { return fx::minisig(key, climbing); }, climbing,
            "Archive de mise à jour refusée : entrée interdite « ../x »"},
           {"older release relabelled",
            [&](const fx::SigningKey& key) { return fx::minisig(key, older, true, fx::release_comment("0.2.9")); },
            older, "Mise à jour refusée : archive signée pour la version 0.2.9, annoncée comme 0.3.1"},
       }) {
    // A new server and installation for each case, so nothing left by one refusal can hide or
    // cause another.
    ScriptedServer server;
    Installed app;
    server.body("/latest.json", fx::manifest("0.3.1", server.url("/r.tar.gz"), c.signature(app.key)));
    server.body("/r.tar.gz", c.archive);
    auto updater = app.make(server);
    EXPECT_EQ(update_once(updater), c.error) << c.name;
    EXPECT_EQ(fs::read_symlink(app.root / "current"), fs::path("versions/0.3.0")) << c.name;
    EXPECT_EQ(fx::names_in(app.root / "versions"), std::vector<std::string>{"0.3.0"}) << c.name;
    EXPECT_TRUE(fx::names_in(app.root / ".staging").empty()) << c.name;
    // With the two checks above, this covers the places where an escaped "../x" could land:
    // versions, .staging and the root itself.
    EXPECT_FALSE(fs::exists(app.root / "x")) << c.name;
  }
}

// The cases share one installation because none of them gets as far as installing. Each one
// scripts the manifest path again, which replaces the answer of the case before.
TEST(updater, AnswersOfTheServerThatOfferNothingOrFail) {
  ScriptedServer server;
  Installed app;
  const std::string archive = fx::tar_gz(fx::release_entries("0.3.1"));
  const std::string signature = fx::minisig(app.key, archive);
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string outcome;
  };
  for (const auto& c : std::vector<Case>{
           {"same version", [&] { server.body("/latest.json", fx::manifest("0.3.0", server.url("/a"), signature)); },
            "none"},
           {"no content",
            [&] { server.answer("/latest.json", "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"); }, "none"},
           {"missing endpoint", [&] { server.body("/latest.json", "introuvable", 404); },
            "Le serveur de mises à jour a répondu 404"},
           {"manifest too large",
            [&] { server.body("/latest.json", std::string(updater::kMaxManifestBytes + 1, ' ')); },
            "Manifeste de mise à jour trop volumineux (1 Mio au plus)"},
           {"body shorter than announced",
            [&] {
              server.body("/latest.json", fx::manifest("0.3.1", server.url("/short"), signature));
              // Announces the whole archive, sends half of it and closes, so the end of the
              // connection must not pass for the end of the file.
              server.answer("/short", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(archive.size()) +
                                          "\r\nConnection: close\r\n\r\n" + archive.substr(0, archive.size() / 2));
            },
            "Téléchargement de la mise à jour impossible : réponse plus courte qu’annoncé"},
       }) {
    // Has to come before the check, which reads the manifest this puts in place.
    c.arrange();
    auto updater = app.make(server);
    EXPECT_EQ(update_once(updater), c.outcome) << c.name;
    EXPECT_EQ(fs::read_symlink(app.root / "current"), fs::path("versions/0.3.0")) << c.name;
    EXPECT_TRUE(fx::names_in(app.root / ".staging").empty()) << c.name;
  }
}

TEST(updater, AChunkedDownloadStartsWithoutALength) {
  ScriptedServer server;
  Installed app;
  const std::string archive = fx::tar_gz(fx::release_entries("0.3.1"));
  server.body("/latest.json", fx::manifest("0.3.1", server.url("/c.tar.gz"), fx::minisig(app.key, archive)));
  server.chunked("/c.tar.gz", archive);
  auto updater = app.make(server);
  std::vector<Progress> events;
  EXPECT_EQ(update_once(updater, &events), "installed");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().kind, Progress::Kind::Started);
  // A chunked answer announces no total, so Started must say that the length is unknown and not
  // give zero.
  EXPECT_EQ(events.front().length, std::nullopt);
  EXPECT_EQ(fs::read_symlink(app.root / "current"), fs::path("versions/0.3.1"));
}

// The server offers a valid, signed release, so the place the program runs from is the one reason
// left for refusing.
TEST(updater, ARunFromABuildTreeIsRefusedAndWritesNothing) {
  ScriptedServer server;
  Installed app;
  const std::string archive = fx::tar_gz(fx::release_entries("0.3.1"));
  server.body("/latest.json", fx::manifest("0.3.1", server.url("/a.tar.gz"), fx::minisig(app.key, archive)));
  server.body("/a.tar.gz", archive);
  const fs::path build = app.dir.path() / "build";
  fx::write_bytes(build / "app/vantrel-orvane", "x");
  auto updater = app.make(server, build / "app/vantrel-orvane");
  EXPECT_EQ(update_once(updater),
            "Mise à jour impossible : Vantrel Orvane ne tourne pas depuis une installation (dossier versions/ et lien "
            "current introuvables)");
  // No versions, .staging or current may have been created, neither beside the program nor, below,
  // one folder up.
  EXPECT_EQ(fx::names_in(build / "app"), std::vector<std::string>{"vantrel-orvane"});
  EXPECT_EQ(fx::names_in(build), std::vector<std::string>{"app"});
}

TEST(updater, TheRelauncherOfAnInstallationStartsTheVersionCurrentNames) {
  fx::TempDir dir;
  const fs::path root = dir.path() / "app";
  const fs::path old_program = fx::make_installation(root, "0.3.0");
  // Each version writes its own number into the file named by its first argument, so the marker
  // tells which one was started.
  for (const char* version : {"0.3.0", "0.3.1"}) {
    const fs::path program = root / "versions" / version / "bin/vantrel-orvane";
    fx::write_bytes(program, std::string("#!/bin/sh\necho ") + version + " > \"$1\"\n");
    fs::permissions(program, fs::perms(0755));
  }
  // Moves current by hand as an update would, while old_program still names the file under 0.3.0.
  // The relauncher has to follow the link and not the path it was given.
  fs::remove(root / "current");
  fs::create_directory_symlink("versions/0.3.1", root / "current");
  const fs::path marker = dir.path() / "started";

  // The child plays the program that asks to be restarted and then exits; the test itself has to
  // live on to watch the result.
  const pid_t asking = fork();
  ASSERT_GE(asking, 0);
  if (asking == 0) {
    try {
      platform::linux_impl::make_relauncher(old_program, {"vantrel-orvane", marker.string()})->relaunch_after_exit();
    } catch (...) {
      // _exit leaves without running the exit handlers or flushing the buffers copied from the
      // test program, and no exception may climb into the test framework inside the child. The
      // code 100 tells the parent that asking failed.
      _exit(100);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(asking, &status, 0), asking);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // The started program is not our child: wait for what it writes.
  for (int i = 0; i < 500 && fx::read_bytes(marker) != "0.3.1\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The loop waits for the whole line, since the shell creates the file before echo fills it. It
  // gives up after 500 × 20 ms, about 10 seconds, and this comparison then fails instead of
  // hanging.
  EXPECT_EQ(fx::read_bytes(marker), "0.3.1\n");
}
