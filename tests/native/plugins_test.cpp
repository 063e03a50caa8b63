/*
 * Drives the shell's plugins the way a page does, on fake desktop facilities, and pins their
 * answers, their exact error texts and what they leave behind in the fakes. A test's arguments are
 * written out as JSON text, run through the plugin's `handle`, and come back as one `Answer` that
 * `ok` or `error` checks and unwraps. The calling window is part of each call, "main" unless
 * given, because resource ids, listeners and channels belong to a window. Key events are queued
 * for the main thread, so shortcut tests have to run `app.pump()` before they look at what was
 * emitted.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/accelerator.hpp"
#include "platform/fake/fake_app_handle.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "shell/plugins/app_module.hpp"
#include "shell/plugins/autostart_plugin.hpp"
#include "shell/plugins/event.hpp"
#include "shell/plugins/global_shortcut.hpp"
#include "shell/plugins/module.hpp"
#include "shell/plugins/process_plugin.hpp"
#include "shell/plugins/shell_plugin.hpp"
#include "shell/plugins/store.hpp"
#include "support/call.hpp"

using namespace vantrel_orvane_lib;
using Json = nlohmann::ordered_json;

namespace {

using vantrel_orvane_lib::testing::Answer;

// Calls `plugin` with the body text `body`, as the page of `window` would, and gives back its
// one answer.
Answer call_with_body(shell::Plugin& plugin, fake::FakeAppHandle& app, std::string_view command, std::string body,
                      std::string window = "main") {
  // The call carries the full name, such as "plugin:shell|execute", while `handle` gets the bare
  // "execute". Refusals of unsupported commands quote the full form.
  auto answer = vantrel_orvane_lib::testing::call(
      [&](dispatch::CommandCall& c) { return plugin.handle(command, c); }, app,
      "plugin:" + std::string(plugin.name()) + "|" + std::string(command), std::move(body), std::move(window));
  // A command the plugin does not take gives no answer at all, which differs from a refusal. The
  // test is marked failed here and goes on with a failed `null` answer, since gtest's ASSERT
  // macros cannot be used in a function that returns a value.
  EXPECT_TRUE(answer.has_value()) << command << " was not taken";
  return answer.value_or(Answer{false, "null"});
}

// The arguments go through a `Json`, so the body is well-formed by construction. Tests that need a
// broken or absurdly deep body use `call_with_body` instead.
Answer call(shell::Plugin& plugin, fake::FakeAppHandle& app, std::string_view command, const Json& args,
            std::string window = "main") {
  return call_with_body(plugin, app, command, args.dump(), std::move(window));
}

// A JSON text of `levels` nested arrays.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Marks the test failed when the command was refused, but still returns the value, so later lines
// run on a refusal's text. The raw answer is printed to show which refusal it was.
Json ok(const Answer& a) {
  EXPECT_TRUE(a.ok) << a.json;
  return a.value();
}

// Gives a refusal's text without its JSON quotes, so that tests compare plain texts. A value that
// is not a string is dumped as JSON rather than throwing.
std::string error(const Answer& a) {
  EXPECT_FALSE(a.ok) << a.json;
  const Json value = a.value();
  return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

// The exception must not leave `handle`: the table catches it and its `what()` becomes the refusal
// the page sees.
TEST(CommandTable, AnswersACommandThatThrowsWithItsErrorText) {
  struct Failing : plugins::CommandTable {
    Failing() : CommandTable("failing") {
      // The return type has to be spelled out: a lambda whose body only throws would be deduced as
      // returning void.
      add("run", [](const plugins::Args&, dispatch::CommandCall&) -> Json { throw std::out_of_range("hors limites"); });
    }
  } plugin;
  fake::FakeAppHandle app;
  EXPECT_EQ(error(call(plugin, app, "run", Json::object())), "hors limites");
}

// Accepted spellings come out in one canonical form, so that two ways of writing a combination
// compare equal: case is ignored and Control comes before Shift whatever the order typed. In
// "Control++" the first plus separates and the second is the key itself.
TEST(Accelerator, ParsesWhatTheWebUiWrites) {
  struct Case {
    const char* text;
    const char* canonical;
  };
  for (const auto& c : std::initializer_list<Case>{{"Control+Alt+D", "Control+Alt+D"},
                                                   {"Control+Shift+Space", "Control+Shift+Space"},
                                                   {"ctrl+shift+space", "Control+Shift+Space"},
                                                   {"Shift+Control+Space", "Control+Shift+Space"},
                                                   {"F5", "F5"},
                                                   {"F24", "F24"},
                                                   {"Control+Shift+Delete", "Control+Shift+Delete"},
                                                   {"CmdOrCtrl+Enter", "Control+Enter"},
                                                   {"CmdOrCtrl+.", "Control+."},
                                                   {"Super+KeyA", "Super+A"},
                                                   {"Alt+é", "Alt+é"},
                                                   {"Control++", "Control++"},
                                                   {"ArrowUp", "Up"}}) {
    const auto parsed = platform::parse_accelerator(c.text);
    // Stops here on a refusal, because `std::get` on the wrong alternative would throw and hide
    // which text failed.
    ASSERT_TRUE(std::holds_alternative<platform::Accelerator>(parsed)) << c.text;
    EXPECT_EQ(std::get<platform::Accelerator>(parsed).canonical(), c.canonical) << c.text;
  }
  // Refused are texts with no key, a repeated modifier, an unknown key or modifier, or two keys.
  // The limits lie next to accepted cases: F24 passes and F25 does not, "Alt+é" is one character
  // and "Alt+Fé" is two.
  for (const char* bad : {"", "Control+", "Control+Shift", "Control+Control+A", "Control+Foo", "A+B", "F25", "Hyper+A",
                          "Control++A", "\x01", "Alt+Fé"}) {
    EXPECT_TRUE(std::holds_alternative<platform::AcceleratorError>(platform::parse_accelerator(bad))) << bad;
  }
}

// Gives each test a store plugin of its own on an empty set of files. `files` and `resources` must
// stay declared above `store`, which is built from them and destroyed before them.
class StoreTest : public ::testing::Test {
 protected:
  fake::FakeAppHandle app;
  fake::FakeKeyValueFiles files;
  std::shared_ptr<plugins::Resources> resources = std::make_shared<plugins::Resources>();
  plugins::StorePlugin store{files, resources};
};

// Values live in memory until `save`, and only what was saved is there for a later plugin object
// over the same files.
TEST_F(StoreTest, KeepsValuesAcrossSaveAndANewStart) {
  const Json rid = ok(call(store, app, "load", {{"path", "orvane-local-library.json"}, {"options", nullptr}}));
  // `get` answers a pair of value and presence, so an absent key, [null, false], can be told from
  // a key that holds null.
  EXPECT_EQ(ok(call(store, app, "get", {{"rid", rid}, {"key", "snapshot:a"}})), Json::array({nullptr, false}));
  ok(call(store, app, "set", {{"rid", rid}, {"key", "snapshot:a"}, {"value", {{"templates", Json::array({1, 2})}}}}));
  ok(call(store, app, "set", {{"rid", rid}, {"key", "other"}, {"value", nullptr}}));
  // The key held null, yet it existed, so deleting it answers true.
  EXPECT_EQ(ok(call(store, app, "delete", {{"rid", rid}, {"key", "other"}})), true);
  // Two sets and a delete have run and nothing has been written: the one write comes from `save`.
  EXPECT_EQ(files.writes, 0);
  ok(call(store, app, "save", {{"rid", rid}}));
  EXPECT_EQ(files.writes, 1);

  // Stands for a new start of the application: the files are kept, while the open stores and their
  // ids begin afresh.
  plugins::StorePlugin restarted(files, std::make_shared<plugins::Resources>());
  const Json again = ok(call(restarted, app, "load", {{"path", "orvane-local-library.json"}}, "overlay"));
  EXPECT_EQ(ok(call(restarted, app, "get", {{"rid", again}, {"key", "snapshot:a"}}, "overlay")),
            Json::array({{{"templates", Json::array({1, 2})}}, true}));
  // The deleted key "other" must not come back from the file.
  EXPECT_EQ(ok(call(restarted, app, "keys", {{"rid", again}}, "overlay")), Json::array({"snapshot:a"}));
  EXPECT_EQ(ok(call(restarted, app, "length", {{"rid", again}}, "overlay")), 1);
  // A window that has already loaded the file gets the same id again, not a second copy of the
  // store.
  EXPECT_EQ(ok(call(restarted, app, "get_store", {{"path", "orvane-local-library.json"}}, "overlay")), again);
  // The main window has not loaded the file since the restart, so it gets null even though the
  // overlay has it open.
  EXPECT_EQ(ok(call(restarted, app, "get_store", {{"path", "orvane-local-library.json"}}, "main")), nullptr);
}

// A store's path has to be a bare file name: separators of either kind, the dot names and the
// empty name are refused, and so is a name of 245 characters.
TEST_F(StoreTest, RefusesPathsOutsideTheDataDirectory) {
  // Too long a name could be read but never written back.
  for (const std::string& path : std::initializer_list<std::string>{
           "/etc/passwd", "../secrets.json", "..", ".", "a/b.json", "a\\b.json", "", std::string(245, 'a')}) {
    EXPECT_EQ(error(call(store, app, "load", {{"path", path}})),
              std::string("Fichier de stockage refusé : « ") + path + " » doit être un simple nom de fichier");
  }
  // The refusals come before any file is touched.
  EXPECT_TRUE(files.files.empty());
}

// A file that cannot be parsed is refused rather than replaced by an empty store, which a later
// save would write over the user's data.
TEST_F(StoreTest, LeavesAnUnreadableFileAsItIs) {
  files.files["broken.json"] = "{ not json";
  EXPECT_EQ(error(call(store, app, "load", {{"path", "broken.json"}})),
            "Fichier de stockage « broken.json » illisible : son contenu n’est pas un objet JSON");
  // Valid JSON is not enough: the top level must be an object, since a store maps keys to values.
  files.files["list.json"] = "[1,2]";
  EXPECT_FALSE(call(store, app, "load", {{"path", "list.json"}}).ok);
  EXPECT_EQ(files.files["broken.json"], "{ not json");
  EXPECT_EQ(files.writes, 0);
}

// The messages name the argument and the command, and the text must match to the letter.
TEST_F(StoreTest, ChecksArgumentsAndResourceIds) {
  EXPECT_EQ(error(call(store, app, "load", Json::object())),
            "invalid args `path` for command `load`: command load missing required key path");
  EXPECT_EQ(error(call(store, app, "get", {{"rid", "1"}, {"key", "k"}})),
            "invalid args `rid` for command `get`: invalid type: string, expected a non-negative integer");
  const Json rid = ok(call(store, app, "load", {{"path", "s.json"}}));
  // Leaving `value` out is an error, while giving null is a value like another, as the save test
  // stores one.
  EXPECT_EQ(error(call(store, app, "set", {{"rid", rid}, {"key", "k"}})),
            "invalid args `value` for command `set`: command set missing required key value");
  // The id is real but was given to "main". From another window it is answered exactly like an id
  // that does not exist.
  EXPECT_EQ(error(call(store, app, "get", {{"rid", rid}, {"key", "k"}}, "overlay")),
            "Ressource " + rid.dump() + " inconnue");
  EXPECT_EQ(error(call(store, app, "get", {{"rid", 999}, {"key", "k"}})), "Ressource 999 inconnue");
  // The largest 64-bit unsigned number must come back whole in the message, neither turned
  // negative nor cut down to a smaller id that might exist.
  EXPECT_EQ(error(call(store, app, "get", {{"rid", 18446744073709551615ull}, {"key", "k"}})),
            "Ressource 18446744073709551615 inconnue");
  // The body breaks off after a readable `rid`, and still nothing of it is used. The fault is
  // reported against the first argument the command reads.
  EXPECT_EQ(error(call_with_body(store, app, "get", "{\"rid\": 1,")),
            "invalid args `rid` for command `get`: the IPC call's body is not valid JSON");
}

// Copying or writing out a value recurses once per level: a value nested without bound is
// refused before it can overflow the stack, whether it comes from a page or from the file.
TEST_F(StoreTest, RefusesValuesNestedWithoutBound) {
  const Json rid = ok(call(store, app, "load", {{"path", "s.json"}}));
  // The body is put together as text: building a `Json` this deep and dumping it would recurse
  // 200000 levels in the test itself.
  EXPECT_EQ(error(call_with_body(store, app, "set",
                                 R"({"rid": )" + rid.dump() + R"(, "key": "k", "value": )" + nested(200000) + "}")),
            "invalid args `rid` for command `set`: the IPC call's body nests deeper than 128 levels");
  // The refused `set` left no key behind.
  EXPECT_EQ(ok(call(store, app, "length", {{"rid", rid}})), 0);
  // Brackets inside texts are not nesting.
  ok(call(store, app, "set", {{"rid", rid}, {"key", nested(300)}, {"value", Json::parse(nested(100))}}));
  // The value's 100 levels and the body's own object make 101, under the limit of 128. The key's
  // 300 opening brackets would have gone past it had they been counted.
  EXPECT_EQ(ok(call(store, app, "length", {{"rid", rid}})), 1);

  // The file's content gets the same limit and the same refusal as text that is not an object, so
  // the depth is not told apart in the message.
  files.files["deep.json"] = R"({"k": )" + nested(200000) + "}";
  EXPECT_EQ(error(call(store, app, "load", {{"path", "deep.json"}})),
            "Fichier de stockage « deep.json » illisible : son contenu n’est pas un objet JSON");
}

// An address is opened by its scheme, from a short list, and everything else is refused before the
// opener is called.
TEST(ShellPlugin, OpensOnlyWebMailAndPhoneAddresses) {
  fake::FakeAppHandle app;
  fake::FakeUrlOpener opener;
  plugins::ShellPlugin shell(opener);
  // The last address shows that the scheme is matched without regard to case.
  for (const char* url : {"https://portail.vantrel.example/login?x=1", "http://localhost:5173/", "mailto:a@b.fr",
                          "tel:+33123456789", "HTTPS://EXAMPLE.ORG"}) {
    ok(call(shell, app, "open", {{"path", url}}));
  }
  EXPECT_EQ(opener.opened.size(), 5u);
  // Besides other schemes, the list has an https address with no host, a bare path, a text that
  // looks like a command-line option, and an address with a line break in it.
  for (const char* url :
       {"file:///etc/passwd", "javascript:alert(1)", "x-apple.systempreferences:com.apple",
        "ms-settings:privacy-microphone", "https://", "ftp://host/", "/usr/bin/xterm", "-display :0", "https://a\nb"}) {
    // `rfind` with position 0 only matches at the very start, so this checks the prefix and leaves
    // the rest of the message free.
    EXPECT_EQ(error(call(shell, app, "open", {{"path", url}})).rfind("Adresse refusée", 0), 0u) << url;
  }
  // Naming the program to open with is refused even though the address alone would pass.
  EXPECT_FALSE(call(shell, app, "open", {{"path", "https://a.fr"}, {"with", "firefox"}}).ok);
  EXPECT_FALSE(call(shell, app, "open", {{"path", 42}}).ok);
  EXPECT_EQ(error(call(shell, app, "execute", {{"program", "sh"}})),
            "La commande plugin:shell|execute n’est pas prise en charge par cette application");
  // Still the five accepted addresses: no refused call reached the opener.
  EXPECT_EQ(opener.opened.size(), 5u);
}

// Follows a combination from registration to release: the channel number in `handler` decides the
// event name, and the registering window is the target.
TEST(GlobalShortcutPlugin, SendsOnePressAndOneReleaseOnTheRegisteringPagesChannel) {
  fake::FakeAppHandle app;
  fake::FakeGlobalShortcuts keys;
  plugins::GlobalShortcutPlugin plugin(keys, &app);
  ok(call(plugin, app, "register", {{"shortcuts", {"Control+Alt+D"}}, {"handler", "__CHANNEL__:7"}}));
  EXPECT_EQ(keys.grabbed(), (std::set<std::string>{"Control+Alt+D"}));
  // The query is parsed like the registration, so a lower-case spelling finds the same
  // combination.
  EXPECT_EQ(ok(call(plugin, app, "is_registered", {{"shortcut", "ctrl+alt+d"}})), true);

  keys.press("Control+Alt+D", 1000);
  keys.release_key("Control+Alt+D", 1600);
  // Nothing reaches the page until the main thread has run the queued key events.
  app.pump();
  const auto events = app.emitted("orvane://channel/7");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].target, "main");
  // The key events' own times, so that the page can tell a held key from a tap however late
  // each reaches it.
  EXPECT_EQ(events[0].payload_json, R"({"shortcut":"Control+Alt+D","state":"Pressed","time":1000})");
  EXPECT_EQ(events[1].payload_json, R"({"shortcut":"Control+Alt+D","state":"Released","time":1600})");

  ok(call(plugin, app, "unregister", {{"shortcuts", {"Control+Alt+D"}}}));
  // Unregistering gives the combination back to the system, so a further press is not taken.
  EXPECT_TRUE(keys.grabbed().empty());
  EXPECT_FALSE(keys.press("Control+Alt+D"));
  // `shortcuts` may be a single text as well as a list.
  ok(call(plugin, app, "unregister", {{"shortcuts", "F9"}}));  // never registered: nothing to do
}

// A page that was told of a press must also be told of its end, or it would go on as if the key
// were held. Both ways of unregistering have to do this.
TEST(GlobalShortcutPlugin, UnregisteringAHeldCombinationFirstSendsItsRelease) {
  struct Case {
    const char* name;
    const char* command;
    Json args;
  };
  for (const auto& c : {Case{"unregister", "unregister", {{"shortcuts", {"Control+Alt+D"}}}},
                        Case{"unregister_all", "unregister_all", Json::object()}}) {
    SCOPED_TRACE(c.name);
    fake::FakeAppHandle app;
    fake::FakeGlobalShortcuts keys;
    plugins::GlobalShortcutPlugin plugin(keys, &app);
    ok(call(plugin, app, "register", {{"shortcuts", {"Control+Alt+D", "F9"}}, {"handler", "__CHANNEL__:7"}}));
    keys.press("Control+Alt+D");
    keys.press("F9");
    keys.release_key("F9");  // F9 is no longer held: it gets no second release
    // The press has to be delivered before the unregistration: it is a press the page knows of
    // that calls for a release.
    app.pump();
    ok(call(plugin, app, c.command, c.args));
    keys.release_key("Control+Alt+D");  // the key's own release, after the grab is gone
    app.pump();
    std::vector<std::string> states;
    for (const auto& e : app.emitted("orvane://channel/7")) states.push_back(e.payload_json);
    // The last entry is the release made up by the unregistration. It has no "time", since no key
    // event stands behind it, while the others carry the 0 of their key events. The key's real
    // release, which comes after, adds nothing.
    EXPECT_EQ(states, (std::vector<std::string>{
                          R"({"shortcut":"Control+Alt+D","state":"Pressed","time":0})",
                          R"({"shortcut":"F9","state":"Pressed","time":0})",
                          R"({"shortcut":"F9","state":"Released","time":0})",
                          R"({"shortcut":"Control+Alt+D","state":"Released"})",
                      }));
  }
}

// Here the page never heard of the press, so it gets neither that press nor a made-up release. The
// queued event must check, when it finally runs, that the combination is still registered.
TEST(GlobalShortcutPlugin, AKeyEventQueuedBeforeTheUnregistrationIsDropped) {
  fake::FakeAppHandle app;
  fake::FakeGlobalShortcuts keys;
  plugins::GlobalShortcutPlugin plugin(keys, &app);
  ok(call(plugin, app, "register", {{"shortcuts", {"F9"}}, {"handler", "__CHANNEL__:7"}}));
  keys.press("F9");  // waits for the main thread
  ok(call(plugin, app, "unregister", {{"shortcuts", {"F9"}}}));
  app.pump();
  EXPECT_TRUE(app.emitted("orvane://channel/7").empty());
}

// When the system's shortcut facility fails, its text is passed on, and the plugin's own record
// must still end in a state the page can rely on.
TEST(GlobalShortcutPlugin, AFailedFacilityRefusesWithItsTextAndForgetsWhatItCannotRelease) {
  fake::FakeAppHandle app;
  fake::FakeGlobalShortcuts keys;
  plugins::GlobalShortcutPlugin plugin(keys, &app);
  ok(call(plugin, app, "register", {{"shortcuts", {"F9"}}, {"handler", "__CHANNEL__:7"}}));
  keys.press("F9");
  app.pump();
  keys.fail("Raccourcis globaux indisponibles");
  EXPECT_EQ(error(call(plugin, app, "register", {{"shortcuts", {"F10"}}, {"handler", "__CHANNEL__:7"}})),
            "Raccourci « F10 » non enregistré : Raccourcis globaux indisponibles");
  // The call is refused, yet the combination is forgotten and the release goes out during the call
  // itself: no `pump` follows before it is looked for.
  EXPECT_EQ(error(call(plugin, app, "unregister", {{"shortcuts", {"F9"}}})), "Raccourcis globaux indisponibles");
  EXPECT_EQ(ok(call(plugin, app, "is_registered", {{"shortcut", "F9"}})), false);
  // The held key still ends.
  EXPECT_EQ(app.emitted("orvane://channel/7").back().payload_json, R"({"shortcut":"F9","state":"Released"})");
}

// A registration takes all of its combinations or none.
TEST(GlobalShortcutPlugin, RefusesBadAndTakenCombinationsWithoutChangingAnything) {
  fake::FakeAppHandle app;
  fake::FakeGlobalShortcuts keys;
  keys.hold_elsewhere("Control+Shift+M");
  plugins::GlobalShortcutPlugin plugin(keys, &app);
  EXPECT_EQ(error(call(plugin, app, "register", {{"shortcuts", {"Control+Foo"}}, {"handler", "__CHANNEL__:1"}})),
            "Raccourci « Control+Foo » invalide : touche inconnue « Foo »");
  // F5 is free and the other is held by another application. The whole call fails, and F5 must not
  // stay grabbed.
  EXPECT_EQ(
      error(call(plugin, app, "register", {{"shortcuts", {"F5", "Control+Shift+M"}}, {"handler", "__CHANNEL__:1"}})),
      "Raccourci « Control+Shift+M » non enregistré : combinaison déjà utilisée par une autre application");
  EXPECT_TRUE(keys.grabbed().empty());
  EXPECT_FALSE(call(plugin, app, "register", {{"shortcuts", {"F5"}}, {"handler", "not a channel"}}).ok);
  EXPECT_FALSE(call(plugin, app, "register", {{"shortcuts", 5}, {"handler", "__CHANNEL__:1"}}).ok);
  EXPECT_TRUE(keys.grabbed().empty());
  ok(call(plugin, app, "register", {{"shortcuts", "F5"}, {"handler", "__CHANNEL__:1"}}));
  // "f5" is recognised as the F5 already registered, even for another channel, while the message
  // quotes the caller's own spelling.
  EXPECT_EQ(error(call(plugin, app, "register", {{"shortcuts", "f5"}, {"handler", "__CHANNEL__:2"}})),
            "Raccourci « f5 » déjà enregistré");
}

// An event without a target goes to every window, recorded by the fake as an empty target.
// `emit_to` takes either a plain label or an object with a kind and a label.
TEST(EventModule, EmitsToEveryWindowOrToAKnownOne) {
  fake::FakeAppHandle app;
  plugins::EventModule events;
  ok(call(events, app, "emit", {{"event", "orvane:state"}, {"payload", {{"status", "recording"}}}}));
  ok(call(events, app, "emit_to",
          {{"target", {{"kind", "AnyLabel"}, {"label", "overlay"}}}, {"event", "orvane:level"}, {"payload", 0.5}}));
  ok(call(events, app, "emit_to", {{"target", "ambient-widget"}, {"event", "ambient-widget-auto-start"}}));
  const auto sent = app.emitted();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].target, "");
  EXPECT_EQ(sent[0].payload_json, R"({"status":"recording"})");
  EXPECT_EQ(sent[1].target, "overlay");
  // A payload left out is sent as null.
  EXPECT_EQ(sent[2].payload_json, "null");

  EXPECT_EQ(error(call(events, app, "emit_to", {{"target", "settings"}, {"event", "orvane:state"}})),
            "Fenêtre « settings » inconnue");
  for (const char* name : {"", "bad name", "é"}) {
    EXPECT_FALSE(call(events, app, "emit", {{"event", name}}).ok) << name;
  }
  for (const char* name : {"orvane://channel/7", "orvane://focus"}) {
    const std::string refusal = std::string("Nom d’événement « ") + name + " » réservé à l’application";
    EXPECT_EQ(error(call(events, app, "emit", {{"event", name}})), refusal);
    EXPECT_EQ(error(call(events, app, "emit_to", {{"target", "main"}, {"event", name}})), refusal);
  }
  EXPECT_FALSE(call(events, app, "emit_to", {{"target", {{"kind", "Nope"}}}, {"event", "x"}}).ok);
  // The count is still that of the three accepted calls, so no refused one emitted anything.
  EXPECT_EQ(app.emitted().size(), 3u);
}

// A listener always belongs to the window that asks for it: the target may be any or the caller's
// own label, not another window's.
TEST(EventModule, ListensInTheCallersWindowOnly) {
  fake::FakeAppHandle app;
  plugins::EventModule events;
  const Json id = ok(call(events, app, "listen",
                          {{"event", "orvane:state"}, {"target", {{"kind", "Any"}}}, {"handler", 3}}, "overlay"));
  EXPECT_TRUE(id.is_number_unsigned());
  // Listening to a reserved name is allowed; it is emitting one that is refused.
  ok(call(events, app, "listen",
          {{"event", "orvane://focus"}, {"target", {{"kind", "Window"}, {"label", "overlay"}}}, {"handler", 4}},
          "overlay"));
  EXPECT_FALSE(call(events, app, "listen",
                    {{"event", "x"}, {"target", {{"kind", "Window"}, {"label", "main"}}}, {"handler", 5}}, "overlay")
                   .ok);
  // A handler is a non-negative number, so -1 is refused.
  EXPECT_FALSE(call(events, app, "listen", {{"event", "x"}, {"target", {{"kind", "Any"}}}, {"handler", -1}}).ok);
  // The id from `listen` is given back from the same window that got it.
  ok(call(events, app, "unlisten", {{"event", "orvane:state"}, {"eventId", id}}, "overlay"));
}

TEST(SmallPlugins, StartAtLoginProcessAppAndUpdater) {
  fake::FakeAppHandle app;
  fake::FakeAutostart autostart;
  plugins::AutostartPlugin start(autostart);
  EXPECT_EQ(ok(call(start, app, "is_enabled", Json::object())), false);
  ok(call(start, app, "enable", Json::object()));
  EXPECT_EQ(ok(call(start, app, "is_enabled", Json::object())), true);
  autostart.fail_with = "dossier de démarrage automatique inaccessible";
  EXPECT_EQ(error(call(start, app, "disable", Json::object())), "dossier de démarrage automatique inaccessible");
  // The failed `disable` left the start at login as it was.
  EXPECT_TRUE(autostart.enabled);

  fake::FakeRelauncher relauncher;
  plugins::ProcessPlugin process(relauncher);
  relauncher.fail_with = "Redémarrage impossible";
  EXPECT_FALSE(call(process, app, "restart", Json::object()).ok);
  // A relaunch that fails must not end the running application, or the user would be left with
  // none.
  EXPECT_EQ(app.exit_status(), std::nullopt);
  relauncher.fail_with.reset();
  ok(call(process, app, "restart", Json::object()));
  EXPECT_EQ(relauncher.relaunches, 1);
  // The application asks to exit, with status 0, once the new one has been launched.
  EXPECT_EQ(app.exit_status(), 0);

  plugins::AppModule application;
  EXPECT_EQ(ok(call(application, app, "version", Json::object())), "0.3.0");
  EXPECT_EQ(ok(call(application, app, "name", Json::object())), "Vantrel Orvane");
  EXPECT_EQ(ok(call(application, app, "identifier", Json::object())), "com.vantrel.orvane");
  EXPECT_FALSE(call(application, app, "register_listener", Json::object()).ok);
}
