// The clipboard owner on a real X server (the suite's Xvfb, see global_shortcuts_it.cpp),
// read and fed by xclip and by small X clients of the test: a previous owner that never
// answers or offers many targets, and a minimal clipboard manager.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_app_handle.hpp"
#include "platform/linux/x11_clipboard.hpp"
#include "shell/exit_steps.hpp"
#include "startup/lib.hpp"
#include "support/x11_clients.hpp"

// Handed to the child processes so that xclip finds the same DISPLAY as the test.
extern char** environ;

namespace vantrel_orvane_lib::platform {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::connect_to_display;
using testing::TestClient;
using testing::TestManager;

// The dash, œ and the emoji have no Latin-1 form, so this text suits the UTF-8 targets; the STRING
// row below uses a text that Latin-1 can hold.
const std::string kFrench = "Élève à 37,5 °C — « œdème » ½ ça où 😀";

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct Run {
  // Stays -1 when the pipes or the spawn fail, and is also the result for a child ended by a
  // signal, so a comparison with 0 catches these too.
  int status = -1;
  Bytes out;
};

// Runs a command with `input` on its standard input and collects its standard output, unless
// it leaves a process behind that would hold the output open (xclip -i).
Run run(std::vector<std::string> argv, const Bytes& input = {}, bool capture = true) {
  int in[2], out[2];
  // Close-on-exec keeps the child from inheriting the write end of its own input, which would hide
  // the end of that input from it. The dup2 actions make copies on 0 and 1 that do survive the
  // exec.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  } else {
    // The background xclip inherits /dev/null and not the pipe, so the read loop below meets the
    // end of the output at once instead of waiting for xclip to lose the clipboard.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // As long as the parent held this write end, the read loop would never see the end of the
  // output.
  close(out[1]);
  Run result;
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    return result;
  }
  // xclip -i reads everything before it answers anything, so write first, then read.
  std::thread writer([fd = in[1], &input] {
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = write(fd, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // Closing is what tells the child that its input has ended; xclip -i reads until then.
    close(fd);
  });
  std::uint8_t buffer[65536];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.out.insert(result.out.end(), buffer, buffer + n);
  close(out[0]);
  writer.join();
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// timeout ends xclip after 5 seconds, so an owner that does not answer gives a nonzero status and
// not a hung test. With no owner the status is nonzero as well.
Run xclip_out(const std::string& target = "UTF8_STRING") {
  return run({"timeout", "5", "xclip", "-o", "-selection", "clipboard", "-t", target});
}

// XCB_WINDOW_NONE stands for a clipboard without owner and for a failed request alike. The 9 is
// the length of the name, which XCB takes without a terminator; the replies belong to the caller
// and are freed here.
xcb_window_t clipboard_owner(xcb_connection_t* c) {
  auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), nullptr);
  if (!atom) return XCB_WINDOW_NONE;
  auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
  const xcb_window_t window = owner ? owner->owner : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
  std::free(atom);
  std::free(owner);
  return window;
}

// xclip stays in the background as the owner until another client takes the clipboard. Its
// parent exits before the claim reaches the server, so wait for the owner to change.
void xclip_in(const Bytes& content, const std::string& target) {
  xcb_connection_t* c = connect_to_display();
  // Read before xclip starts, or its own window could be taken for the old one and the loop would
  // wait for a change that had already happened.
  const xcb_window_t before = clipboard_owner(c);
  ASSERT_EQ(run({"xclip", "-i", "-selection", "clipboard", "-t", target}, content, false).status, 0);
  // At most 250 rounds of 20 ms, 5 seconds in all; after that the test goes on and its own checks
  // show the missing content.
  for (int i = 0; i < 250; ++i) {
    const xcb_window_t now = clipboard_owner(c);
    if (now != before && now != XCB_WINDOW_NONE) break;
    std::this_thread::sleep_for(20ms);
  }
  xcb_disconnect(c);
}

Bytes random_bytes(std::size_t size) {
  // The fixed seed gives the same bytes in each run, so a mismatch can be reproduced.
  std::mt19937 generator(42);
  Bytes data(size);
  for (auto& b : data) b = static_cast<std::uint8_t>(generator());
  // A PNG signature in front, for the look of it.
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::memcpy(data.data(), signature, std::min(sizeof signature, size));
  return data;
}

// Owns CLIPBOARD and offers small contents, typed by their target's name or as `types` says;
// a silent one never answers at all.
class ScriptedOwner : public TestClient {
 public:
  // Atoms and types are filled before own and start, because handle reads them for the first
  // request that arrives. A target absent from `types` gets its own name as its type.
  ScriptedOwner(std::vector<std::pair<std::string, Bytes>> contents, bool silent,
                const std::map<std::string, std::string>& types = {})
      : contents_(std::move(contents)), silent_(silent) {
    for (const auto& [name, data] : contents_) {
      atoms_.push_back(atom(name));
      types_.push_back(types.count(name) ? atom(types.at(name)) : atoms_.back());
    }
    own(clipboard_);
    start();
  }
  // Stops here, not in the base destructor, while contents_ and the handle override still exist.
  ~ScriptedOwner() override { stop(); }

 protected:
  void handle(xcb_generic_event_t* event) override {
    // The mask clears the bit that marks events sent by another client. A silent owner returns
    // before answer, so the requestor must end the wait by its own limit.
    if ((event->response_type & 0x7F) != XCB_SELECTION_REQUEST || silent_) return;
    const auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
    bool served = false;
    if (request.target == targets_) {
      // TARGETS lists itself first, then the offered atoms; at format 32 the length counts atoms,
      // not bytes.
      std::vector<xcb_atom_t> list{targets_};
      list.insert(list.end(), atoms_.begin(), atoms_.end());
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, request.property, atom_, 32,
                          static_cast<std::uint32_t>(list.size()), list.data());
      served = true;
    }
    for (std::size_t i = 0; i < atoms_.size(); ++i) {
      if (request.target != atoms_[i]) continue;
      const Bytes& data = contents_[i].second;
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, request.property, types_[i], 8,
                          static_cast<std::uint32_t>(data.size()), data.data());
      served = true;
    }
    // An unknown target is answered too, with served false: a refusal, where the silent owner
    // sends nothing.
    answer(request, served);
  }

 private:
  std::vector<std::pair<std::string, Bytes>> contents_;
  // Run parallel to contents_: index i is the same target in all three.
  std::vector<xcb_atom_t> atoms_, types_;
  bool silent_;
};

// A reader driven step by step from the test: MULTIPLE requests, and a reader that goes away
// in the middle of an incremental transfer.
class StepReader : public TestClient {
 public:
  // start() is not called here, so convert can take the events from the connection itself, on the
  // test's thread.
  StepReader() : multiple_(atom("MULTIPLE")), atom_pair_(atom("ATOM_PAIR")), incr_(atom("INCR")) {}

  // Asks for `target` into property_ and waits up to 3 seconds for the notify. nullopt means no
  // answer came; a refusal does come back, with XCB_ATOM_NONE as its property, and the callers
  // below test for both.
  std::optional<xcb_selection_notify_event_t> convert(xcb_atom_t target) {
    xcb_convert_selection(c_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until) {
      // XCB may already have read events into its queue, where poll on the descriptor would not
      // see them, so the queue is emptied first. Events of other types are freed and dropped.
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        const bool notify = (event->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
        const auto found = *reinterpret_cast<xcb_selection_notify_event_t*>(event);
        std::free(event);
        if (notify) return found;
      }
      pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
      poll(&fd, 1, 20);
    }
    return std::nullopt;
  }

  // Asks for each target into a property of its own; the bytes each property holds after,
  // nothing for a pair the owner refused.
  std::vector<std::optional<Bytes>> multiple(const std::vector<std::string>& targets) {
    std::vector<xcb_atom_t> pairs;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      pairs.push_back(atom(targets[i]));
      pairs.push_back(atom("TEST_PAIR_" + std::to_string(i)));
    }
    // property_ has two uses: it carries the pairs to the owner and comes back with the owner's
    // verdict on each of them.
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, property_, atom_pair_, 32,
                        static_cast<std::uint32_t>(pairs.size()), pairs.data());
    std::vector<std::optional<Bytes>> out;
    const auto notify = convert(multiple_);
    if (!notify || notify->property == XCB_ATOM_NONE) return out;
    const Bytes answered = read_property(property_, false);
    // Atoms are four bytes each. Three targets make six atoms, 24 bytes, and the property names
    // are at indexes 1, 3 and 5, hence the loop from 1 in steps of 2. An owner that refuses a pair
    // puts XCB_ATOM_NONE in that place. An empty result means that the whole request was refused
    // or not answered.
    std::vector<xcb_atom_t> back(answered.size() / 4);
    std::memcpy(back.data(), answered.data(), back.size() * 4);
    for (std::size_t i = 1; i < back.size(); i += 2) {
      out.push_back(back[i] == XCB_ATOM_NONE ? std::nullopt : std::optional<Bytes>(read_property(back[i], false)));
    }
    return out;
  }

  // The type and bytes the owner gives for `target`.
  std::pair<xcb_atom_t, Bytes> fetch(xcb_atom_t target) {
    const auto notify = convert(target);
    if (!notify || notify->property == XCB_ATOM_NONE) return {XCB_ATOM_NONE, {}};
    // The zero after c_ leaves the property in place, so read_property can still fetch the bytes
    // once the type is known.
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 20), nullptr);
    const xcb_atom_t type = reply ? reply->type : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return {type, read_property(property_, true)};
  }

  // Starts an incremental transfer of `target` and leaves without reading it: true when the
  // owner did answer with INCR.
  bool start_incremental_and_leave(xcb_atom_t target) {
    const auto notify = convert(target);
    if (!notify || notify->property == XCB_ATOM_NONE) return false;
    // Here the property is deleted as it is read, which under the INCR protocol tells the owner to
    // send the first piece.
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 16), nullptr);
    const bool incremental = reply && reply->type == incr_;
    std::free(reply);
    xcb_flush(c_);
    // The owner is left in the middle of the transfer with a window that no longer exists. This
    // reader cannot ask again afterwards, as convert needs that window.
    xcb_destroy_window(c_, window_);
    xcb_flush(c_);
    return incremental;
  }

 protected:
  void handle(xcb_generic_event_t*) override {}

 private:
  xcb_atom_t multiple_, atom_pair_, incr_;
};

// Sets `text` as a paste would, lets xclip read it, and restores `saved`.
void paste_and_restore(Clipboard& clipboard, ClipboardSnapshot saved, const std::string& text) {
  // The mark comes before set_text, so xclip's read counts as later than it and the wait finds it.
  const auto before = clipboard.last_request();
  ASSERT_TRUE(clipboard.set_text(text));
  EXPECT_EQ(xclip_out().out, bytes(text));
  const auto receipt = clipboard.wait_for_receipt(before, 2s);
  EXPECT_EQ(receipt.outcome, ReceiptOutcome::Received);
  clipboard.restore_when_quiet(std::move(saved), 80ms);
  // The restore does not happen within restore_when_quiet, so callers may read the old content
  // only after this wait.
  ASSERT_TRUE(clipboard.wait_restored(5s));
}

TEST(X11Clipboard, ServesTheTextInEveryTextTargetAndReportsEachRead) {
  auto clipboard = linux_impl::make_x11_clipboard();
  // Grows by whole lines until it reaches 1 MiB, so no UTF-8 character is cut at the end.
  const std::string large = [] {
    std::string text;
    while (text.size() < (1u << 20)) text += kFrench + "\n";
    return text;
  }();
  struct Case {
    std::string text;
    std::string target;
    Bytes expected;
  };
  // The STRING row expects Latin-1: É is the single byte 0xC9 and the text takes 15 bytes, where
  // UTF-8 would need 19 for its four accented or special characters.
  const Case cases[] = {
      {kFrench, "UTF8_STRING", bytes(kFrench)},
      {kFrench, "text/plain;charset=utf-8", bytes(kFrench)},
      {"Élève à 37,5 °C", "STRING",
       Bytes{0xC9, 'l', 0xE8, 'v', 'e', ' ', 0xE0, ' ', '3', '7', ',', '5', ' ', 0xB0, 'C'}},
      {large, "UTF8_STRING", bytes(large)},  // pieces of an incremental transfer
  };
  for (const auto& c : cases) {
    // A new mark in each round keeps the previous row's read from passing as this row's receipt.
    const auto before = clipboard->last_request();
    ASSERT_TRUE(clipboard->set_text(c.text));
    const auto read = xclip_out(c.target);
    EXPECT_EQ(read.status, 0) << c.target;
    // Compared inside EXPECT_TRUE so that a mismatch prints the size and not a megabyte of bytes.
    EXPECT_TRUE(read.out == c.expected) << c.target << " " << read.out.size() << " bytes";
    const auto receipt = clipboard->wait_for_receipt(before, 2s);
    EXPECT_EQ(receipt.outcome, ReceiptOutcome::Received) << c.target;
    ASSERT_TRUE(receipt.request);
    EXPECT_EQ(receipt.request->target, c.target);
  }
  const auto targets = xclip_out("TARGETS");
  const std::string listed(targets.out.begin(), targets.out.end());
  for (const char* target : {"TARGETS", "UTF8_STRING", "text/plain;charset=utf-8", "STRING"}) {
    EXPECT_NE(listed.find(target), std::string::npos) << target;
  }
}

TEST(X11Clipboard, ALostClipboardEndsTheWaitAndIsNeverRestoredOver) {
  auto clipboard = linux_impl::make_x11_clipboard();
  xclip_in(bytes("ancien"), "UTF8_STRING");
  auto saved = clipboard->save();
  ASSERT_TRUE(saved);
  const auto before = clipboard->last_request();
  ASSERT_TRUE(clipboard->set_text("Bonjour"));
  // The copy comes after the mark and before any read of the text, so the wait must end as Lost
  // and not as Received or TimedOut.
  xclip_in(bytes("copie"), "UTF8_STRING");
  EXPECT_EQ(clipboard->wait_for_receipt(before, 2s).outcome, ReceiptOutcome::Lost);
  EXPECT_FALSE(clipboard->owns_clipboard());
  clipboard->restore_when_quiet(std::move(saved).value(), 80ms);
  // The wait also succeeds when the restore was given up because the clipboard had changed hands.
  ASSERT_TRUE(clipboard->wait_restored(5s));
  EXPECT_EQ(xclip_out().out, bytes("copie"));
}

TEST(X11Clipboard, PreviousContentComesBackByteForByte) {
  struct Case {
    const char* name;
    std::string target;
    Bytes content;
  };
  const Case cases[] = {
      {"text", "UTF8_STRING", bytes("ancien")},
      {"image", "image/png", random_bytes(300 * 1024)},
      {"20 MB image", "image/png", random_bytes(20u << 20)},
  };
  for (const auto& c : cases) {
    auto clipboard = linux_impl::make_x11_clipboard();
    xclip_in(c.content, c.target);
    auto saved = clipboard->save();
    ASSERT_TRUE(saved) << c.name;
    // Shows a target that save left out as such, before the paste and the comparison of bytes.
    ASSERT_NE(saved.value().find(c.target), nullptr) << c.name;
    paste_and_restore(*clipboard, std::move(saved).value(), "Bonjour");
    EXPECT_TRUE(xclip_out(c.target).out == c.content) << c.name;
  }
}

// After another application's copy, the saved content goes back at once over it; an empty
// clipboard is left empty again.
TEST(X11Clipboard, PutBackTakesTheClipboardFromItsNewOwner) {
  auto clipboard = linux_impl::make_x11_clipboard();
  xclip_in(bytes("ancien"), "UTF8_STRING");
  auto saved = clipboard->save();
  ASSERT_TRUE(saved);
  xclip_in(bytes("trois"), "UTF8_STRING");
  // This clipboard has not set any text yet: put_back claims ownership by itself, with no earlier
  // paste needed.
  ASSERT_TRUE(clipboard->put_back(std::move(saved).value()));
  EXPECT_TRUE(clipboard->owns_clipboard());
  EXPECT_EQ(xclip_out("UTF8_STRING").out, bytes("ancien"));

  // xclip takes the clipboard again, so that the empty snapshot has a foreign owner to remove;
  // afterwards nobody owns it and xclip fails.
  xclip_in(bytes("trois"), "UTF8_STRING");
  ASSERT_TRUE(clipboard->put_back(ClipboardSnapshot{}));
  EXPECT_FALSE(clipboard->owns_clipboard());
  EXPECT_NE(xclip_out("UTF8_STRING").status, 0);
}

TEST(X11Clipboard, AWaywardPreviousOwnerCostsABoundedSave) {
  std::vector<std::pair<std::string, Bytes>> fifty;
  for (int i = 0; i < 50; ++i) {
    fifty.push_back({"application/x-orvane-test-" + std::to_string(i), bytes("donnée " + std::to_string(i))});
  }
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> contents;
    bool silent;
    std::size_t kept;
  };
  // The silent owner yields no items but still counts as an owner, which sets it apart from an
  // empty clipboard.
  const Case cases[] = {
      {"never answers", {{"UTF8_STRING", bytes("ancien")}}, true, 0},
      {"fifty targets", fifty, false, 50},
  };
  for (const auto& c : cases) {
    auto clipboard = linux_impl::make_x11_clipboard();
    ScriptedOwner owner(c.contents, c.silent);
    const auto started = std::chrono::steady_clock::now();
    auto saved = clipboard->save();
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(saved) << c.name;
    EXPECT_TRUE(saved.value().had_owner) << c.name;
    EXPECT_EQ(saved.value().items.size(), c.kept) << c.name;
    // The total bound with slack for a loaded machine; a hang would take forever.
    EXPECT_LT(took, 5s) << c.name;
    // With nothing saved, the restore leaves the pasted text in place. With fifty targets, number
    // 7 must return with its own bytes, which would show contents mixed up between targets.
    const std::string previous = c.silent ? "Bonjour" : "donnée 7";
    const std::string target = c.silent ? "UTF8_STRING" : "application/x-orvane-test-7";
    paste_and_restore(*clipboard, std::move(saved).value(), "Bonjour");
    EXPECT_EQ(xclip_out(target).out, bytes(previous)) << c.name;
  }
}

TEST(X11Clipboard, MultipleRequestsGetEachTargetOrARefusal) {
  auto clipboard = linux_impl::make_x11_clipboard();
  ASSERT_TRUE(clipboard->set_text(kFrench));
  const auto before = clipboard->last_request();
  StepReader reader;
  // The middle target is not offered for a text, and its refusal must not cost the pairs around
  // it.
  const auto got = reader.multiple({"UTF8_STRING", "image/png", "text/plain;charset=utf-8"});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], bytes(kFrench));
  EXPECT_EQ(got[1], std::nullopt);
  EXPECT_EQ(got[2], bytes(kFrench));
  // Text read through MULTIPLE counts as a receipt like a direct request.
  EXPECT_EQ(clipboard->wait_for_receipt(before, 2s).outcome, ReceiptOutcome::Received);
}

TEST(X11Clipboard, AReaderLeavingMidTransferHoldsNothingUp) {
  auto clipboard = linux_impl::make_x11_clipboard();
  xclip_in(bytes("ancien"), "UTF8_STRING");
  auto saved = clipboard->save();
  ASSERT_TRUE(saved);
  // 2 MiB is large enough for the owner to answer with INCR, which the reader asserts before it
  // leaves.
  ASSERT_TRUE(clipboard->set_text(std::string(2u << 20, 'x')));
  {
    StepReader reader;
    ASSERT_TRUE(reader.start_incremental_and_leave(reader.atom("UTF8_STRING")));
  }
  clipboard->restore_when_quiet(std::move(saved).value(), 80ms);
  ASSERT_TRUE(clipboard->wait_restored(5s));
  EXPECT_EQ(xclip_out().out, bytes("ancien"));
  // The facility's thread goes on serving.
  paste_and_restore(*clipboard, clipboard->save().value(), "Bonjour");
  EXPECT_EQ(xclip_out().out, bytes("ancien"));
}

TEST(X11Clipboard, ARestoredTargetKeepsTheTypeItsOwnerGaveIt) {
  auto clipboard = linux_impl::make_x11_clipboard();
  // TEXT is given a type other than its name, UTF8_STRING keeps its name as type. The snapshot
  // records the first and leaves the second empty, so an empty type means the same as the target.
  ScriptedOwner owner({{"TEXT", bytes("ancien")}, {"UTF8_STRING", bytes("ancien")}}, false,
                      {{"TEXT", "COMPOUND_TEXT"}});
  auto saved = clipboard->save();
  ASSERT_TRUE(saved);
  ASSERT_NE(saved.value().find("TEXT"), nullptr);
  EXPECT_EQ(saved.value().find("TEXT")->type, "COMPOUND_TEXT");
  EXPECT_EQ(saved.value().find("UTF8_STRING")->type, "");
  paste_and_restore(*clipboard, std::move(saved).value(), "Bonjour");
  StepReader reader;
  const auto [type, data] = reader.fetch(reader.atom("TEXT"));
  EXPECT_EQ(type, reader.atom("COMPOUND_TEXT"));
  EXPECT_EQ(data, bytes("ancien"));
}

TEST(X11Clipboard, AClipboardManagerKeepsTheContentAfterQuit) {
  // Declared outside the inner block so that it outlives the clipboard and can serve the content
  // afterwards.
  TestManager manager;
  {
    auto clipboard = linux_impl::make_x11_clipboard();
    xclip_in(bytes("ancien"), "UTF8_STRING");
    auto saved = clipboard->save();
    ASSERT_TRUE(saved);
    paste_and_restore(*clipboard, std::move(saved).value(), "Bonjour");
    const auto before = clipboard->last_request();
    // The program's exit step, as the shell runs it after the main loop.
    fake::FakeAppHandle app;
    // The steps share the clipboard and end with the same block, so nothing holds it once the
    // block is left.
    shell::ExitSteps steps;
    register_exit_steps(steps, clipboard);
    EXPECT_EQ(steps.run(app).back(), (shell::ExitSteps::Report{"presse-papiers", shell::ExitSteps::Outcome::Done}));
    EXPECT_TRUE(manager.saved());
    // The manager's reads are no receipt of a paste.
    EXPECT_EQ(clipboard->wait_for_receipt(before, 100ms).outcome, ReceiptOutcome::TimedOut);
  }
  // The manager takes over some time after the owner has gone, so the read is repeated up to 100
  // times, 20 ms apart, before the final check.
  for (int i = 0; i < 100 && xclip_out().out != bytes("ancien"); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(xclip_out().out, bytes("ancien"));
}

TEST(X11Clipboard, HandOverSaysWhatItDid) {
  {
    // Ends with its block, so the second half runs without a manager.
    TestManager manager;
    auto clipboard = linux_impl::make_x11_clipboard();
    ASSERT_TRUE(clipboard->set_text("Bonjour"));
    auto handed = clipboard->hand_over_to_manager(1s);
    ASSERT_TRUE(handed) << handed.error().text;
    EXPECT_EQ(handed.value(), HandOver::Saved);
  }
  auto clipboard = linux_impl::make_x11_clipboard();
  // Neither owner nor manager is present here and the answer is NotOwner: ownership is decided
  // first. NoManager appears once the text is set.
  EXPECT_EQ(clipboard->hand_over_to_manager(1s).value(), HandOver::NotOwner);
  const auto set = clipboard->set_text("Bonjour");
  ASSERT_TRUE(set) << set.error().text;
  EXPECT_EQ(clipboard->hand_over_to_manager(1s).value(), HandOver::NoManager);
}

}  // namespace
}  // namespace vantrel_orvane_lib::platform
