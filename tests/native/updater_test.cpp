/*
 * Tests the updater from its parts up to its plugin: version order, manifest, addresses,
 * signatures, unpacking and the switch of the current link are called directly, then a whole
 * updater runs against a fake HTTP client. In that sequence check yields an update, download turns
 * it into an archive in .staging, and install takes both, so the calls keep that order. UpdaterRig
 * holds the installation, key and client that the later tests share within one case. Refusals are
 * mostly compared by their exact text, and the link and folders are then looked at to see that
 * nothing moved.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fake/fake_app_handle.hpp"
#include "platform/fake/fake_http_client.hpp"
#include "platform/installation.hpp"
#include "plugins.hpp"
#include "shell/plugins/updater_plugin.hpp"
#include "support/call.hpp"
#include "support/updates.hpp"
#include "updater/archive.hpp"
#include "updater/installation.hpp"
#include "updater/manifest.hpp"
#include "updater/signature.hpp"
#include "updater/texts.hpp"
#include "updater/updater.hpp"
#include "updater/version.hpp"

using namespace vantrel_orvane_lib;
namespace fx = vantrel_orvane_lib::testing;
using fx::TarEntry;
namespace fs = std::filesystem;

namespace {

using Kind = TarEntry::Kind;

}  // namespace

// Numbers are compared as numbers, so 0.10.0 is above 0.9.9 and beta.11 above beta.2. A
// pre-release comes before its release, a shorter one before the same with more parts, a word
// ranks above a number, and what follows a plus sign does not count.
TEST(UpdaterVersion, OrdersBySemanticPrecedence) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  for (const auto& c : std::initializer_list<Case>{{"0.3.1", "0.3.0", 1},
                                                   {"0.3.0", "0.3.0", 0},
                                                   {"0.2.9", "0.3.0", -1},
                                                   {"0.10.0", "0.9.9", 1},
                                                   {"1.0.0", "0.99.99", 1},
                                                   {"0.3.1-beta.1", "0.3.0", 1},
                                                   {"0.3.0-rc.1", "0.3.0", -1},
                                                   {"1.0.0-alpha", "1.0.0-alpha.1", -1},
                                                   {"1.0.0-alpha.beta", "1.0.0-alpha.1", 1},
                                                   {"1.0.0-beta.11", "1.0.0-beta.2", 1},
                                                   {"1.0.0+build.5", "1.0.0", 0}}) {
    const auto a = updater::parse_version(c.a);
    const auto b = updater::parse_version(c.b);
    // Both must have parsed before they are dereferenced below.
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(updater::compare_versions(*a, *b), c.order) << c.a << " vs " << c.b;
    // The swapped call must give the opposite sign, which catches a comparison that is right in
    // one direction only.
    EXPECT_EQ(updater::compare_versions(*b, *a), -c.order) << c.b << " vs " << c.a;
  }
  // Strict on purpose of order: a missing third number, a leading v, a leading zero, a dash with
  // nothing after it and a trailing space are refused rather than repaired.
  for (const char* bad : {"0.3", "v0.3.1", "0.03.1", "0.3.1-", "0.3.1 ", ""})
    EXPECT_FALSE(updater::parse_version(bad)) << bad;
}

TEST(UpdaterManifest, TakesTheLinuxEntryAndRefusesWhatCannotBeUsed) {
  // The notes and the date expected below are not passed in: they are what the helper puts into
  // its manifests.
  const auto good = updater::parse_manifest(fx::manifest("0.3.1", "https://r.example/a.tar.gz", "sig"));
  ASSERT_TRUE(good) << good.error().text;
  EXPECT_EQ(good.value().version, "0.3.1");
  EXPECT_EQ(good.value().url, "https://r.example/a.tar.gz");
  EXPECT_EQ(good.value().signature, "sig");
  EXPECT_EQ(good.value().notes, "Corrections");
  EXPECT_EQ(good.value().pub_date, "2026-12-16T10:00:00Z");

  struct Case {
    std::string body;
    const char* error;
  };
  const std::string prefix = "Manifeste de mise à jour illisible : ";
  // Going from text that is not JSON to entries that lack one field, each case gets one step
  // further than those before it fail. The 100000 nested brackets must come back as an error and
  // not exhaust the stack of the parser.
  for (const auto& c : std::vector<Case>{
           {"pas du json", "JSON invalide"},
           {std::string(100000, '[') + std::string(100000, ']'), "imbrication trop profonde"},
           {"[1]", "ce n’est pas un objet JSON"},
           {fx::manifest("0.3", "https://x/a", "s"), "`version` n’est pas une version sémantique"},
           {R"({"version":"0.3.1","platforms":{"darwin-x86_64":{"url":"https://x","signature":"s"}}})",
            "aucune entrée pour linux-x86_64"},
           {R"({"version":"0.3.1"})", "aucune entrée pour linux-x86_64"},
           {R"({"version":"0.3.1","platforms":{"linux-x86_64":{"signature":"s"}}})",
            "`url` manquant pour linux-x86_64"},
           {R"({"version":"0.3.1","platforms":{"linux-x86_64":{"url":"https://x"}}})",
            "`signature` manquante pour linux-x86_64"},
       }) {
    const auto parsed = updater::parse_manifest(c.body);
    ASSERT_FALSE(parsed) << c.body;
    EXPECT_EQ(parsed.error().text, prefix + c.error) << c.body;
  }
  // Stands outside the table because its text lacks the common prefix. Blanks alone are not valid
  // JSON either, so getting this error shows that the size is looked at before the content.
  const auto huge = updater::parse_manifest(std::string(updater::kMaxManifestBytes + 1, ' '));
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().text, "Manifeste de mise à jour trop volumineux (1 Mio au plus)");
}

// HTTPS passes in both modes, with the scheme in either case, and test mode adds plain HTTP to the
// loopback address alone. Two cases only look like the loopback: in one it is the user part before
// an @, in the other the beginning of a longer host name.
TEST(UpdaterManifest, AcceptsPlainHttpToTheLoopbackInTestModeOnly) {
  struct Case {
    const char* url;
    bool normal;
    bool test_mode;
  };
  for (const auto& c : std::initializer_list<Case>{{"https://releases.vantrel.fr/latest.json", true, true},
                                                   {"HTTPS://releases.vantrel.fr/x", true, true},
                                                   {"http://releases.vantrel.fr/latest.json", false, false},
                                                   {"http://127.0.0.1:8123/latest.json", false, true},
                                                   {"http://127.0.0.1/latest.json", false, true},
                                                   {"http://127.0.0.1:80@elsewhere.example/x", false, false},
                                                   {"http://127.0.0.1.elsewhere.example/x", false, false},
                                                   {"file:///etc/passwd", false, false},
                                                   {"https://", false, false}}) {
    EXPECT_EQ(updater::address_allowed(c.url, false), c.normal) << c.url;
    // A plain HTTP address of another host stays refused here too, so test mode does not lift the
    // HTTPS rule in general.
    EXPECT_EQ(updater::address_allowed(c.url, true), c.test_mode) << c.url;
  }
}

TEST(UpdaterSignature, AcceptsTheConfiguredKeysSignaturesOnly) {
  fx::TempDir dir;
  const auto key = fx::make_signing_key(0x11);
  const auto other = fx::make_signing_key(0x22);
  auto same_id = fx::make_signing_key(0x11);  // another secret behind the same identifier
  const std::string content = fx::tar_gz(fx::release_entries("0.3.1"));
  const fs::path file = dir.path() / "release.tar.gz";
  fx::write_bytes(file, content);
  // The updater is configured with the encoded text of a whole key file, so the same form is used
  // here.
  const auto parsed = updater::parse_public_key(key.public_file_base64());
  ASSERT_TRUE(parsed) << parsed.error().text;

  std::string altered_comment = fx::minisig(key, content);
  // Replaces one digit by another, so the comment keeps its length and form and only its signature
  // can tell.
  altered_comment.replace(altered_comment.find("timestamp:1"), 11, "timestamp:2");
  struct Case {
    const char* name;
    std::string signature;
    std::string error;  // empty: accepted
  };
  // A key with another identifier is refused as another key. same_id passes that comparison and
  // fails on the signature itself, which is why it gives the same text as a changed archive. The
  // legacy form, asked for with false, is accepted beside the hashed one.
  for (const auto& c : std::vector<Case>{
           {"hashed", fx::minisig(key, content), ""},
           {"legacy", fx::minisig(key, content, false), ""},
           {"another key", fx::minisig(other, content), "Mise à jour signée par une autre clé"},
           {"another secret, same id", fx::minisig(same_id, content),
            "Signature de la mise à jour invalide : archive altérée"},
           {"another file", fx::minisig(key, content + "x"), "Signature de la mise à jour invalide : archive altérée"},
           {"altered trusted comment", altered_comment,
            "Signature de la mise à jour invalide : commentaire de confiance altéré"},
           {"not a signature", "bonjour", "Signature de la mise à jour illisible"},
       }) {
    // The file on disk stays the same through the table; only the signature given with it changes.
    const auto verified = updater::verify_file(file, c.signature, parsed.value());
    EXPECT_EQ(verified ? "" : verified.error().text, c.error) << c.name;
  }
  // The version the trusted comment binds the archive to.
  const std::pair<std::string, std::optional<std::string>> comments[] = {
      {fx::release_comment("0.3.1"), "0.3.1"},
      {"version:1.0.0-rc.1", "1.0.0-rc.1"},
      {"timestamp:1765900000\tfile:release.tar.gz\thashed", std::nullopt},  // minisign's own
      {"orvane 0.3.1", std::nullopt},
      {"version:", std::nullopt},
      {"version:0.3.1\tversion:0.3.1", std::nullopt},
      {"file:version:0.3.1", std::nullopt},
  };
  // Nothing is guessed from the comment: a number without the version: label does not count, nor
  // does a label inside the file: field, and two labels give no version even when they agree.
  for (const auto& [comment, version] : comments) EXPECT_EQ(updater::signed_version(comment), version) << comment;
  // The configured key of this build is a well-formed key file.
  EXPECT_TRUE(updater::parse_public_key(config::kUpdater.public_key));
  // The last one is a real key cut after 40 characters, so a beginning that decodes is not enough.
  for (const std::string& bad :
       std::vector<std::string>{"", "pas de la base64", other.public_file_base64().substr(0, 40)})
    EXPECT_FALSE(updater::parse_public_key(bad)) << bad;
}

TEST(UpdaterArchive, UnpacksFilesAndFoldersAndRefusesEverythingElse) {
  fx::TempDir dir;
  const fs::path archive = dir.path() / "a.tar.gz";
  fx::write_bytes(archive, fx::tar_gz(fx::release_entries("0.3.1")));
  const fs::path out = dir.path() / "out";
  const auto unpacked = updater::unpack_release(archive, out);
  ASSERT_TRUE(unpacked) << unpacked.error().text;
  EXPECT_EQ(fx::read_bytes(out / "bin/vantrel-orvane"), "#!/bin/sh\necho 0.3.1\n");
  // The archive's mode must survive unpacking, since the program could not be started without its
  // execute bit.
  EXPECT_NE(fs::status(out / "bin/vantrel-orvane").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(fx::read_bytes(out / "share/notes.txt"), "notes");

  // A valid program that opens most of the refused archives, so the refusal comes from the entry
  // after it and not from a missing program.
  const TarEntry program{Kind::File, "bin/vantrel-orvane", "x", 0755};
  struct Case {
    const char* name;
    std::vector<TarEntry> entries;
    std::string error;
  };
  // Paths are judged by where they lead: "bin/../../x" starts inside the folder and still ends
  // above it. Links and devices are refused by kind, even under the program's own name. The last
  // archive has no forbidden entry and is refused for lacking the program.
  for (const auto& c : std::vector<Case>{
           {"climbing",
            {program, {Kind::File, "../x", "x"}},
            "Archive de mise à jour refusée : entrée interdite « ../x »"},
           {"climbing inside",
            {program, {Kind::File, "bin/../../x", "x"}},
            "Archive de mise à jour refusée : entrée interdite « bin/../../x »"},
           {"absolute",
            {program, {Kind::File, "/tmp/x", "x"}},
            "Archive de mise à jour refusée : entrée interdite « /tmp/x »"},
           {"symbolic link",
            {{Kind::Symlink, "bin/vantrel-orvane", "/bin/sh"}},
            "Archive de mise à jour refusée : entrée interdite « bin/vantrel-orvane »"},
           {"hard link",
            {program, {Kind::Hardlink, "bin/other", "bin/vantrel-orvane"}},
            "Archive de mise à jour refusée : entrée interdite « bin/other »"},
           {"device",
            {program, {Kind::CharDevice, "dev/null", ""}},
            "Archive de mise à jour refusée : entrée interdite « dev/null »"},
           {"no program",
            {{Kind::File, "bin/other", "x", 0755}},
            "Archive de mise à jour refusée : bin/vantrel-orvane absent"},
       }) {
    const fs::path bad = dir.path() / (std::string(c.name) + ".tar.gz");
    fx::write_bytes(bad, fx::tar_gz(c.entries));
    // Each case unpacks into its own folder, so the remains of one cannot count for the next.
    const fs::path target = dir.path() / "unpacked" / c.name;
    const auto result = updater::unpack_release(bad, target);
    EXPECT_EQ(result ? "" : result.error().text, c.error) << c.name;
    // From unpacked/<case>, "../x" would land in unpacked/x, which the next line looks at; this
    // one looks one level higher.
    EXPECT_FALSE(fs::exists(dir.path() / "x")) << c.name;
    EXPECT_FALSE(fs::exists(dir.path() / "unpacked" / "x")) << c.name;
  }
  // Only the refusal is fixed here, not its text.
  fx::write_bytes(dir.path() / "garbage.tar.gz", "pas une archive");
  EXPECT_FALSE(updater::unpack_release(dir.path() / "garbage.tar.gz", dir.path() / "g"));
}

TEST(UpdaterInstallation, IsFoundFromTheProgramInsideVersions) {
  fx::TempDir dir;
  const fs::path program = fx::make_installation(dir.path() / "app", "0.3.0");
  const auto found = updater::find_installation(program);
  ASSERT_TRUE(found);
  EXPECT_EQ(found.value().root, dir.path() / "app");
  // The path goes through the current link and not through the version's folder, so it keeps
  // naming the right program after an update has moved the link.
  EXPECT_EQ(platform::current_program(dir.path() / "app", program), dir.path() / "app/current/bin/vantrel-orvane");

  // This folder has the shape of an installation but no current link beside versions, so the shape
  // of the path alone must not be enough.
  fs::create_directories(dir.path() / "loose/versions/0.3.0/bin");
  for (const fs::path& elsewhere : {dir.path() / "build/app/vantrel-orvane", fs::path("/usr/bin/vantrel-orvane"),
                                    dir.path() / "loose/versions/0.3.0/bin/vantrel-orvane", fs::path()}) {
    const auto refused = updater::find_installation(elsewhere);
    ASSERT_FALSE(refused) << elsewhere;
    EXPECT_EQ(refused.error().text,
              "Mise à jour impossible : Vantrel Orvane ne tourne pas depuis une installation (dossier versions/ et "
              "lien current introuvables)");
  }
}

TEST(UpdaterInstallation, SwapsCurrentToTheNewVersionAndKeepsTheOld) {
  fx::TempDir dir;
  const fs::path root = dir.path() / "app";
  fx::make_installation(root, "0.3.0");
  // Only the root is given; the staging folder is derived from it.
  const updater::Installation installation{root};
  // Made by hand, because no download runs in this test.
  fs::create_directories(installation.staging());
  fx::write_bytes(installation.staging() / "good.tar.gz", fx::tar_gz(fx::release_entries("0.3.1")));
  // Takes an archive and a version but no signature: this step unpacks and switches, while the
  // signature refusals show up in the tests that go through Updater::install.
  const auto installed = updater::install_release(installation, installation.staging() / "good.tar.gz", "0.3.1");
  ASSERT_TRUE(installed) << installed.error().text;
  EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/0.3.1"));
  EXPECT_EQ(fx::read_bytes(root / "current/bin/vantrel-orvane"), "#!/bin/sh\necho 0.3.1\n");
  EXPECT_EQ(fx::names_in(root / "versions"), (std::vector<std::string>{"0.3.0", "0.3.1"}));
  // The archive was put into staging itself, so an empty folder means that it was removed along
  // with the unpacked files.
  EXPECT_TRUE(fx::names_in(installation.staging()).empty());

  // A refused archive leaves the installation as it was and staging empty.
  fx::write_bytes(installation.staging() / "bad.tar.gz",
                  fx::tar_gz({{Kind::File, "bin/vantrel-orvane", "x", 0755}, {Kind::File, "../x", "x"}}));
  // The program entry is valid and comes first, so unpacking may have begun when the second entry
  // is refused; what was already written has to go as well.
  EXPECT_FALSE(updater::install_release(installation, installation.staging() / "bad.tar.gz", "0.3.2"));
  EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/0.3.1"));
  EXPECT_EQ(fx::names_in(root / "versions"), (std::vector<std::string>{"0.3.0", "0.3.1"}));
  EXPECT_TRUE(fx::names_in(installation.staging()).empty());
  EXPECT_FALSE(fs::exists(root / "x"));
}

namespace {

// Both addresses use HTTPS because the rig leaves test mode off. They are only keys into the fake
// client's script.
constexpr const char* kEndpoint = "https://releases.test/latest.json";
constexpr const char* kArchiveUrl = "https://releases.test/0.3.1.tar.gz";

// An installation on 0.3.0, a release 0.3.1 with the key to sign it, and a fake client, all new
// for each rig. The members initialise each other from top to bottom: dir, then root, then
// program.
struct UpdaterRig {
  fx::TempDir dir;
  fs::path root = dir.path() / "app";
  std::shared_ptr<platform::fake::FakeHttpClient> http = std::make_shared<platform::fake::FakeHttpClient>();
  fx::SigningKey key = fx::make_signing_key(0x42);
  std::string archive = fx::tar_gz(fx::release_entries("0.3.1"));
  fs::path program = fx::make_installation(root, "0.3.0");
  // Copied into the settings by make, so a test that wants another bound changes it before that
  // call.
  std::uint32_t max_archive_mib = 256;

  // An empty executable stands for the installed program; a test passes another path to play a run
  // from elsewhere. Updaters made from one rig share its client, and so its scripted answers.
  std::unique_ptr<updater::Updater> make(fs::path executable = {}) {
    updater::Settings settings{
        kEndpoint,      key.public_file_base64(), false, "0.3.0", executable.empty() ? program : executable,
        max_archive_mib};
    return std::make_unique<updater::Updater>(settings, http);
  }
  // Scripts the manifest only, which names kArchiveUrl in any case. The archive has to be scripted
  // separately, or there is nothing to download.
  void publish(const std::string& version, const std::string& signature) {
    http->script_body(kEndpoint, 200, fx::manifest(version, kArchiveUrl, signature));
  }
};

using Progress = plugins::SelfUpdate::Progress;

// Puts the events on one line to compare order and sizes together. Each is followed by a space,
// and an event without a length has no brackets: two chunks of 3 and 2 bytes without a total give
// "Started Progress(3) Progress(2) Finished ".
std::string describe(const std::vector<Progress>& events) {
  std::string out;
  for (const auto& e : events) {
    out += e.kind == Progress::Kind::Started ? "Started" : e.kind == Progress::Kind::Chunk ? "Progress" : "Finished";
    out += e.length ? "(" + std::to_string(*e.length) + ") " : " ";
  }
  return out;
}

}  // namespace

TEST(Updater, ChecksTheManifestAgainstTheRunningVersion) {
  UpdaterRig rig;
  auto updater = rig.make();
  rig.publish("0.3.1", "sig");
  const auto found = updater->check();
  ASSERT_TRUE(found) << found.error().text;
  // The line above asks whether the check worked, this one whether it found an update; both are
  // needed before the fields are read.
  ASSERT_TRUE(found.value());
  EXPECT_EQ(found.value()->current_version, "0.3.0");
  EXPECT_EQ(found.value()->version, "0.3.1");
  EXPECT_EQ(found.value()->body, "Corrections");
  EXPECT_EQ(found.value()->date, "2026-12-16T10:00:00Z");

  struct Case {
    const char* name;
    long status;
    std::string body;
    std::string outcome;  // "none", or the error
  };
  // An equal or older version and a 204 are normal answers, not errors. The plain HTTP archive is
  // refused during the check already, so such an update is not even offered.
  for (const auto& c : std::vector<Case>{
           {"same version", 200, fx::manifest("0.3.0", kArchiveUrl, "s"), "none"},
           {"older", 200, fx::manifest("0.2.9", kArchiveUrl, "s"), "none"},
           {"no content", 204, "", "none"},
           {"missing", 404, "introuvable", "Le serveur de mises à jour a répondu 404"},
           {"failing", 500, "", "Le serveur de mises à jour a répondu 500"},
           {"plain http archive", 200, fx::manifest("0.3.1", "http://releases.test/a.tar.gz", "s"),
            "Adresse de mise à jour refusée : HTTPS exigé"},
           {"too large", 200, std::string(updater::kMaxManifestBytes + 10, ' '),
            "Manifeste de mise à jour trop volumineux (1 Mio au plus)"},
       }) {
    // Replaces the manifest under the same updater, so this also shows that one check does not
    // stick to the next.
    rig.http->script_body(kEndpoint, c.status, c.body);
    const auto checked = updater->check();
    // No case expects "found", so an update offered by mistake shows up as a difference.
    const std::string outcome = checked ? (checked.value() ? "found" : "none") : checked.error().text;
    EXPECT_EQ(outcome, c.outcome) << c.name;
  }
  // Nothing at the endpoint: the transport's reason.
  updater::Settings unreachable{"https://nowhere.test/latest.json",
                                rig.key.public_file_base64(),
                                false,
                                "0.3.0",
                                rig.program,
                                rig.max_archive_mib};
  const auto failed = updater::Updater(unreachable, rig.http).check();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text, "Téléchargement de la mise à jour impossible : Couldn't connect to server");
}

TEST(Updater, DownloadsIntoStagingThenInstallsOnlyWhatTheKeySigned) {
  UpdaterRig rig;
  auto updater = rig.make();
  rig.publish("0.3.1", fx::minisig(rig.key, rig.archive));
  // The fields are the status, the pieces as they arrive, an announced length that replaces the
  // real one, and whether the answer is chunked. Without a length and not chunked, the true size
  // is announced.
  rig.http->script(kArchiveUrl, {200, {rig.archive.substr(0, 100), rig.archive.substr(100)}, std::nullopt, false});
  const auto found = updater->check();
  ASSERT_TRUE(found && found.value());
  std::vector<Progress> events;
  const auto archive = updater->download(*found.value(), [&](const Progress& p) { events.push_back(p); });
  ASSERT_TRUE(archive) << archive.error().text;
  // The archive lies directly in .staging, the same folder that must be empty once install is
  // done.
  EXPECT_EQ(archive.value().parent_path(), rig.root / ".staging");
  // One Progress for each piece, with the size of that piece and not a running total: 100 bytes,
  // then the rest.
  EXPECT_EQ(describe(events), "Started(" + std::to_string(rig.archive.size()) + ") Progress(100) Progress(" +
                                  std::to_string(rig.archive.size() - 100) + ") Finished ");
  const auto installed = updater->install(*found.value(), archive.value());
  ASSERT_TRUE(installed) << installed.error().text;
  EXPECT_EQ(fs::read_symlink(rig.root / "current"), fs::path("versions/0.3.1"));
  // The version that was running stays on disk after the switch.
  EXPECT_TRUE(fs::exists(rig.root / "versions/0.3.0/bin/vantrel-orvane"));
  EXPECT_TRUE(fx::names_in(rig.root / ".staging").empty());
}

TEST(Updater, RefusesAndLeavesTheInstallationUntouched) {
  const auto other = fx::make_signing_key(0x43);
  struct Case {
    const char* name;
    // Receives the rig because the signatures need its key, which differs from one case to the
    // next.
    std::function<void(UpdaterRig&)> arrange;
    std::string error;
  };
  for (const auto& c : std::vector<Case>{
           {"tampered archive",
            [](UpdaterRig& rig) {
              rig.publish("0.3.1", fx::minisig(rig.key, rig.archive));
              std::string tampered = rig.archive;
              // One bit is flipped and the size stays, so the download has nothing to object to.
              tampered[tampered.size() / 2] ^= 0x01;
              rig.http->script_body(kArchiveUrl, 200, tampered);
            },
            "Signature de la mise à jour invalide : archive altérée"},
           {"another key",
            [&other](UpdaterRig& rig) {
              rig.publish("0.3.1", fx::minisig(other, rig.archive));
              rig.http->script_body(kArchiveUrl, 200, rig.archive);
            },
            "Mise à jour signée par une autre clé"},
           {"climbing entry",
            [](UpdaterRig& rig) {
              const std::string bad =
                  fx::tar_gz({{Kind::File, "bin/vantrel-orvane", "x", 0755}, {Kind::File, "../x", "x"}});
              rig.publish("0.3.1", fx::minisig(rig.key, bad));
              rig.http->script_body(kArchiveUrl, 200, bad);
            },
            "Archive de mise à jour refusée : entrée interdite « ../x »"},
           // An older release, genuinely signed, served under a newer version by whoever controls
           // the manifest.
           {"older release relabelled",
            [](UpdaterRig& rig) {
              // The archive and its comment both say 0.2.9 and the rig's key signed them; only the
              // manifest says 0.3.1.
              const std::string older = fx::tar_gz(fx::release_entries("0.2.9"));
              rig.publish("0.3.1", fx::minisig(rig.key, older, true, fx::release_comment("0.2.9")));
              rig.http->script_body(kArchiveUrl, 200, older);
            },
            "Mise à jour refusée : archive signée pour la version 0.2.9, annoncée comme 0.3.1"},
           {"signed without a version",
            [](UpdaterRig& rig) {
              // A sound signature whose comment names no version is refused as well, since nothing
              // would tie the archive to the version announced.
              rig.publish("0.3.1",
                          fx::minisig(rig.key, rig.archive, true, "timestamp:1765900000\tfile:release.tar.gz"));
              rig.http->script_body(kArchiveUrl, 200, rig.archive);
            },
            "Mise à jour refusée : la signature de l’archive ne nomme pas sa version"},
           {"signed with two versions",
            [](UpdaterRig& rig) {
              // One of the two names the announced version, and yet neither is picked: the answer
              // is the same as for no version.
              rig.publish("0.3.1", fx::minisig(rig.key, rig.archive, true, "version:0.3.1\tversion:0.2.9"));
              rig.http->script_body(kArchiveUrl, 200, rig.archive);
            },
            "Mise à jour refusée : la signature de l’archive ne nomme pas sa version"},
       }) {
    UpdaterRig rig;
    // Comes before the check, which reads the manifest scripted here.
    c.arrange(rig);
    auto updater = rig.make();
    const auto found = updater->check();
    ASSERT_TRUE(found && found.value()) << c.name;
    const auto archive = updater->download(*found.value(), {});
    // The download has to succeed in these cases: it does not judge the content, so the refusal
    // must come from install.
    ASSERT_TRUE(archive) << c.name << ": " << archive.error().text;
    const auto installed = updater->install(*found.value(), archive.value());
    EXPECT_EQ(installed ? "" : installed.error().text, c.error) << c.name;
    EXPECT_EQ(fs::read_symlink(rig.root / "current"), fs::path("versions/0.3.0")) << c.name;
    EXPECT_EQ(fx::names_in(rig.root / "versions"), std::vector<std::string>{"0.3.0"}) << c.name;
    // A refused archive is removed, so it cannot be taken up again later.
    EXPECT_TRUE(fx::names_in(rig.root / ".staging").empty()) << c.name;
    EXPECT_FALSE(fs::exists(rig.root / "x")) << c.name;
  }
}

// The version is checked again once the archive is there: an update the check would not offer
// (here the running version itself, genuinely signed) is never installed.
TEST(Updater, NeverInstallsAVersionNotAboveTheRunningOne) {
  UpdaterRig rig;
  const std::string same = fx::tar_gz(fx::release_entries("0.3.0"));
  rig.http->script_body(kArchiveUrl, 200, same);
  auto updater = rig.make();
  // Written by hand, because check would not offer the running version. The archive, its signature
  // and its comment agree on 0.3.0, which leaves the comparison with the running version as the
  // reason to refuse.
  const plugins::SelfUpdate::Found offered{"0.3.0",
                                           "0.3.0",
                                           std::nullopt,
                                           std::nullopt,
                                           Json::object(),
                                           kArchiveUrl,
                                           fx::minisig(rig.key, same, true, fx::release_comment("0.3.0"))};
  const auto archive = updater->download(offered, {});
  ASSERT_TRUE(archive) << archive.error().text;
  const auto installed = updater->install(offered, archive.value());
  EXPECT_EQ(installed ? "" : installed.error().text,
            "Mise à jour refusée : la version 0.3.0 n’est pas plus récente que la version en cours (0.3.0)");
  EXPECT_EQ(fs::read_symlink(rig.root / "current"), fs::path("versions/0.3.0"));
  EXPECT_TRUE(fx::names_in(rig.root / ".staging").empty());
}

TEST(Updater, DownloadFailuresLeaveNothingBehind) {
  constexpr std::size_t kMib = std::size_t{1} << 20;
  struct Case {
    const char* name;
    platform::fake::FakeHttpClient::Answer answer;
    std::string events;
    std::string error;
  };
  // The bound is 1048576 bytes and is itself allowed. One byte more is refused before Started when
  // it is announced. When it is not, the first piece of 1048576 is still reported and the extra
  // byte ends the download without an event. A 404 gives no event either.
  for (const auto& c : std::vector<Case>{
           {"chunked", {200, {"abc", "de"}, std::nullopt, true}, "Started Progress(3) Progress(2) Finished ", ""},
           {"shorter than announced",
            {200, {"abc"}, 10, false},
            "Started(10) Progress(3) ",
            "Téléchargement de la mise à jour impossible : réponse plus courte qu’annoncé"},
           {"not found",
            {404, {"non"}, std::nullopt, false},
            "",
            "Téléchargement de la mise à jour impossible : le serveur a répondu 404"},
           // The bound of the build (1 Mio here): refused when announced, else once passed.
           {"announced past the bound",
            {200, {std::string(kMib + 1, 'x')}, std::nullopt, false},
            "",
            "Archive de mise à jour trop volumineuse (1 Mio au plus)"},
           {"chunked past the bound",
            {200, {std::string(kMib, 'x'), "y"}, std::nullopt, true},
            "Started Progress(1048576) ",
            "Archive de mise à jour trop volumineuse (1 Mio au plus)"},
           {"exactly the bound",
            {200, {std::string(kMib, 'x')}, std::nullopt, false},
            "Started(1048576) Progress(1048576) Finished ",
            ""},
       }) {
    UpdaterRig rig;
    // Set before make, which copies the bound into the settings.
    rig.max_archive_mib = 1;
    // Not a real signature, and it need not be: these cases end before install, where it would be
    // checked.
    rig.publish("0.3.1", "sig");
    rig.http->script(kArchiveUrl, c.answer);
    auto updater = rig.make();
    const auto found = updater->check();
    ASSERT_TRUE(found && found.value());
    std::vector<Progress> events;
    const auto archive = updater->download(*found.value(), [&](const Progress& p) { events.push_back(p); });
    // Finished is missing from each failed case, so a listener can tell a broken transfer from a
    // complete one by the events alone.
    EXPECT_EQ(describe(events), c.events) << c.name;
    EXPECT_EQ(archive ? "" : archive.error().text, c.error) << c.name;
    // After a success the archive has to stay in .staging, because install still needs it.
    if (!archive) {
      EXPECT_TRUE(fx::names_in(rig.root / ".staging").empty()) << c.name;
    }
  }

  // Run from a build tree: refused before anything is fetched or written.
  UpdaterRig rig;
  rig.publish("0.3.1", "sig");
  rig.http->script_body(kArchiveUrl, 200, rig.archive);
  const fs::path built = rig.dir.path() / "build/app/vantrel-orvane";
  fx::write_bytes(built, "x");
  auto from_build = rig.make(built);
  // The check does not depend on where the program lies; the refusal comes with the download.
  const auto found = from_build->check();
  ASSERT_TRUE(found && found.value());
  const auto archive = from_build->download(*found.value(), {});
  ASSERT_FALSE(archive);
  EXPECT_TRUE(archive.error().text.starts_with(
      "Mise à jour impossible : Vantrel Orvane ne tourne pas depuis une installation"));
  // Only the manifest was asked for, so the place was checked before the archive's address was
  // contacted.
  EXPECT_EQ(rig.http->requests(), std::vector<std::string>{kEndpoint});
  EXPECT_EQ(fx::names_in(rig.dir.path() / "build/app"), std::vector<std::string>{"vantrel-orvane"});
}

TEST(UpdaterTestMode, TakesEndpointAndKeyFromTheVariableWithAutomationOnly) {
  // The values of a normal start, different from the ones in the variable, so each field shows
  // which source it came from.
  const updater::Settings configured{kEndpoint, "KEY", false, "0.3.0", {}, 256};
  const char* valid = R"({"endpoint":"http://127.0.0.1:9/latest.json","pubkey":"TEST"})";
  struct Case {
    const char* value;
    bool automation;
    std::string endpoint;
    bool test_mode;
    std::optional<std::string_view> warning;
  };
  // The variable counts only when it is readable and automation is on. A valid value without
  // automation and an unreadable one both leave the configured settings and give a warning, with
  // different texts. An unset variable gives none.
  for (const auto& c : std::vector<Case>{
           {valid, true, "http://127.0.0.1:9/latest.json", true, std::nullopt},
           {valid, false, kEndpoint, false, "ORVANE_UPDATER_TEST ignoré sans --automation"},
           {nullptr, true, kEndpoint, false, std::nullopt},
           {"", true, kEndpoint, false, std::nullopt},
           {"{}", true, kEndpoint, false, updater::texts::kTestModeUnreadable},
           {R"({"endpoint":1,"pubkey":"k"})", true, kEndpoint, false, updater::texts::kTestModeUnreadable},
           {"pas du json", true, kEndpoint, false, updater::texts::kTestModeUnreadable},
       }) {
    std::optional<std::string_view> warning;
    // The warning is filled through the last argument. It is declared anew for each case, so an
    // earlier text cannot remain.
    const auto chosen = updater::settings_for_start(configured, c.value, c.automation, warning);
    const std::string shown = c.value ? c.value : "(unset)";
    EXPECT_EQ(chosen.endpoint, c.endpoint) << shown;
    // Endpoint, key and the permission for plain HTTP change together, so a start never mixes the
    // test endpoint with the real key.
    EXPECT_EQ(chosen.public_key, c.test_mode ? "TEST" : "KEY") << shown;
    EXPECT_EQ(chosen.loopback_http, c.test_mode) << shown;
    EXPECT_EQ(warning, c.warning) << shown;
  }
}

TEST(UpdaterPlugin, AnswersFromItsThreadWithResourcesAndChannelMessages) {
  UpdaterRig rig;
  rig.publish("0.3.1", fx::minisig(rig.key, rig.archive));
  // Marked as chunked, so the Started message below carries no length.
  rig.http->script(kArchiveUrl, {200, {rig.archive}, std::nullopt, true});
  auto jobs = std::make_shared<plugins::UpdaterJobs>(std::shared_ptr<plugins::SelfUpdate>(rig.make()));
  plugins::UpdaterPlugin plugin(jobs, std::make_shared<plugins::Resources>());
  fake::FakeAppHandle app;
  // Sends a command as the page would, under the plugin's prefix and with its arguments as JSON,
  // and gives back the answer.
  const auto call = [&](std::string_view command, const Json& args) {
    return fx::call([&](dispatch::CommandCall& c) { return plugin.handle(command, c); }, app,
                    "plugin:updater|" + std::string(command), args.dump())
        .value();
  };
  const auto checked = call("check", Json::object());
  ASSERT_TRUE(checked.ok) << checked.json;
  const Json update = checked.value();
  EXPECT_EQ(update["currentVersion"], "0.3.0");
  EXPECT_EQ(update["version"], "0.3.1");
  EXPECT_EQ(update["body"], "Corrections");
  // The manifest is passed on as it was read, beside the fields taken from it.
  EXPECT_EQ(update["rawJson"]["version"], "0.3.1");

  // The id must belong to a resource that check handed out; an unknown one is refused before the
  // download.
  EXPECT_EQ(call("download_and_install", Json{{"rid", 999}, {"onEvent", "__CHANNEL__:7"}}).text(),
            "reject \"Ressource 999 inconnue\"");
  // Without a channel the command is refused, and the update is not used up by it: the next call
  // succeeds with the same id.
  EXPECT_FALSE(call("download_and_install", Json{{"rid", update["rid"]}}).ok);
  const auto done = call("download_and_install", Json{{"rid", update["rid"]}, {"onEvent", "__CHANNEL__:7"}});
  EXPECT_EQ(done.text(), "resolve null");
  std::vector<std::string> messages;
  // The 7 of the channel argument comes back in the name of the event on which the messages are
  // sent.
  for (const auto& e : app.emitted("orvane://channel/7")) messages.push_back(e.target + " " + e.payload_json);
  // The order counts, and the shapes differ: Started has an empty data object when no length is
  // known, Progress carries the size of its chunk, and Finished has no data at all.
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                R"(main {"event":"Started","data":{}})",
                "main {\"event\":\"Progress\",\"data\":{\"chunkLength\":" + std::to_string(rig.archive.size()) + "}}",
                R"(main {"event":"Finished"})",
            }));
  // Read after the answer has come, so "resolve null" means that the switch is done and not merely
  // begun.
  EXPECT_EQ(fs::read_symlink(rig.root / "current"), fs::path("versions/0.3.1"));

  // After the exit step, calls are refused rather than left unanswered.
  EXPECT_TRUE(jobs->stop(std::chrono::steady_clock::now() + std::chrono::seconds(1)));
  EXPECT_EQ(call("check", Json::object()).text(), "reject \"La mise à jour s’arrête avec Vantrel Orvane\"");
}
