/*
 * Checks how the name and body of a call become typed arguments of a C++ function, and how its
 * result, error or exception becomes the JSON answer. The fixture holds a table of commands whose
 * functions record or echo what they receive, and sends calls through dispatch with a responder
 * that keeps the answer. An argument that cannot be decoded rejects the call before the function
 * runs. States come from the application handle and have to be managed beforehand. Deferred
 * commands take a reply object to another thread, and the last test uses the program's own command
 * table.
 */
#include "core/dispatch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "platform/fake/fake_app_handle.hpp"
#include "startup/commands.hpp"
#include "support/call.hpp"

namespace vantrel_orvane_lib::dispatch {
namespace {

using testing::Answer;
using testing::Answers;
using testing::RecordingResponder;

// Filled by the decoder specialised below. Error texts call the record EditInput, the name given
// there, and not by this type's name.
struct TestEdit {
  std::string anchor_before;
  std::string old_text;
  std::string new_text;
};

// Reached through the application's managed states, so a test that wants the command to succeed
// has to manage it first.
struct LedState {
  std::vector<std::vector<std::uint8_t>> reports;
};

// Echoes the decoded arguments, so that the answer itself shows what reached the function.
struct Report {
  std::size_t edits;
  double min_score;
  // Empty when the list of edits is empty, which the answer shows as null.
  std::optional<std::string> first_old_text;
};

// Answers are compared as text, so the order of these keys is part of what the tests expect.
void to_json(Json& j, const Report& r) {
  j = Json{{"edits", r.edits}, {"minScore", r.min_score}, {"firstOldText", r.first_old_text}};
}

}  // namespace

// A specialisation has to stand in a namespace that encloses the template, so the unnamed
// namespace is closed before it and opened again after it. It also has to come before the table,
// which uses it.
template <>
struct ArgDecoder<TestEdit> {
  // On failure the result is empty and the detail holds the reason, which ends up after "invalid
  // args `edits` for command `apply_text_edits`: ".
  static std::optional<TestEdit> decode(const Json& value, std::string& detail) {
    // The fields are looked up by key in an object and by position in an array, so this order
    // gives ["d","e","f"] its meaning: anchor, old text, new text.
    return decode_record<TestEdit>(value, detail, "EditInput", field("anchorBefore", &TestEdit::anchor_before),
                                   field("oldText", &TestEdit::old_text), field("newText", &TestEdit::new_text));
  }
};

namespace {

// Entries of the real argument shapes, with bodies that only record what they received.
struct Dispatch : ::testing::Test {
  // Belongs to the fixture, so each test begins with an application that has no managed states.
  fake::FakeAppHandle app;
  std::vector<std::string> injected;
  std::vector<bool> dock;

  // After the name and the function comes one extractor for each parameter, in the order of the
  // parameters. Some functions capture the fixture, so the table must not be used beyond it.
  std::vector<CommandEntry> table = {
      command(
          "inject_text",
          [this](std::string text) {
            // The nullptr returned below is answered as null, the same answer as that of a
            // function which returns nothing.
            injected.push_back(text);
            return nullptr;
          },
          arg<std::string>("text")),
      command(
          "apply_text_edits",
          [](std::vector<TestEdit> edits, double min_score) {
            // The score comes back as received, so the answer tells the default 0.65 from a value
            // that was sent.
            return Report{edits.size(), min_score,
                          edits.empty() ? std::nullopt : std::optional<std::string>(edits[0].old_text)};
          },
          arg<std::vector<TestEdit>>("edits"), arg<double>("minScore", 0.65)),
      command(
          "read_selection_clipboard",
          [](std::uint64_t settle, std::uint64_t max_units) {
            // Two plain values in braces make a JSON array, hence answers such as "[120,3000]"
            // when both defaults apply.
            return Json{settle, max_units};
          },
          arg<std::uint64_t>("settleMs", 120), arg<std::uint64_t>("maxUnits", 3000)),
      command(
          "speechmike_set_led",
          [](std::vector<std::uint8_t> report, LedState& state) { state.reports.push_back(std::move(report)); },
          arg<std::vector<std::uint8_t>>("report"), state<LedState>()),
      command(
          "set_dock_visible",
          [this](shell::AppHandle& handle, bool visible) {
            // The function has to receive the caller's own handle, not another one, so the
            // addresses are compared.
            EXPECT_EQ(&handle, &app);
            dock.push_back(visible);
          },
          app_handle(), arg<bool>("visible")),
      command(
          "start_native_capture",
          [](shell::AppHandle&, LedState&, std::optional<std::string> device, bool system_audio) {
            // A missing device name arrives as an empty optional and is answered as null, whereas
            // the flag falls back to false.
            return Json{device, system_audio};
          },
          app_handle(), state<LedState>(), optional_arg<std::string>("deviceName"),
          arg<bool>("captureSystemAudio", false)),
      command("failing", []() -> Result<int> { return Error{"Aucun port libre dans la plage 5170-5179"}; }),
      command("throwing", []() -> int { throw std::runtime_error("CLIPBOARD_OPEN_FAILED: busy"); }),
  };

  // Dispatches one call; nothing when no entry has the name.
  std::optional<Answer> call(std::string name, Body body) {
    // Gives back no answer when the table does not know the name, which is different from an
    // answer that reports an error.
    return testing::call(
        [this](CommandCall& c) {
          // The result tells whether an entry took the call, not whether the command succeeded. An
          // untaken call has to keep its responder, or nobody could answer it afterwards.
          const bool taken = dispatch(table, c);
          EXPECT_EQ(c.responder == nullptr, taken) << "a call is answered through its responder, or keeps it";
          return taken;
        },
        app, std::move(name), std::move(body));
  }
};

// Errors travel as JSON strings; this adds the quotes and escapes so that the tables can hold them
// as plain text.
std::string json_string(std::string_view text) { return to_json_text(Json(std::string(text))); }

TEST_F(Dispatch, ArgumentShapesTable) {
  // Without this the LED rows would be rejected for a missing state before their function could
  // run.
  app.states().manage<LedState>();
  struct Case {
    std::string name;
    Body body;
    bool resolved;
    std::string json;  // the answer; errors as their plain text
  };
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  // A null counts as absent where there is a default, so "minScore":null gives 0.65, but it is a
  // wrong type for a required text. Unknown keys are ignored. With two bad arguments the first one
  // listed is reported. An array as body has no keys, so its text is missing. 18446744073709551615
  // is the largest unsigned 64-bit value and has to come back digit for digit, which a detour
  // through a double would not allow.
  const Case cases[] = {
      // strings
      {"inject_text", R"({"text":"Bonjour"})", true, "null"},
      {"inject_text", R"({"text":""})", true, "null"},
      {"inject_text", R"({})", false,
       "invalid args `text` for command `inject_text`: command inject_text missing required key text"},
      {"inject_text", R"({"text":null})", false,
       "invalid args `text` for command `inject_text`: invalid type: null, expected a string"},
      {"inject_text", R"({"text":42})", false,
       "invalid args `text` for command `inject_text`: invalid type: integer `42`, expected a string"},
      {"inject_text", R"(["text"])", false,
       "invalid args `text` for command `inject_text`: command inject_text missing required key text"},
      {"inject_text", "{not json", false,
       "invalid args `text` for command `inject_text`: the IPC call's body is not valid JSON"},
      // edits as objects or 3-string arrays, a number with its default
      {"apply_text_edits", R"({"edits":[{"anchorBefore":"a","oldText":"b","newText":"c","x":1},["d","e","f"]]})", true,
       R"({"edits":2,"minScore":0.65,"firstOldText":"b"})"},
      {"apply_text_edits", R"({"edits":[],"minScore":null})", true,
       R"({"edits":0,"minScore":0.65,"firstOldText":null})"},
      {"apply_text_edits", R"({"edits":[],"minScore":1})", true, R"({"edits":0,"minScore":1.0,"firstOldText":null})"},
      {"apply_text_edits", R"({"edits":"x","minScore":"y"})", false,
       "invalid args `edits` for command `apply_text_edits`: invalid type: string, expected a sequence"},
      {"apply_text_edits", R"({"edits":[{"anchorBefore":"a","newText":"c"}]})", false,
       "invalid args `edits` for command `apply_text_edits`: missing field `oldText`"},
      {"apply_text_edits", R"({"edits":[["a","b"]]})", false,
       "invalid args `edits` for command `apply_text_edits`: invalid length 2, expected struct EditInput with 3 "
       "elements"},
      {"apply_text_edits", R"({"edits":[7]})", false,
       "invalid args `edits` for command `apply_text_edits`: invalid type: integer `7`, expected struct EditInput"},
      {"apply_text_edits", R"({"edits":[],"minScore":true})", false,
       "invalid args `minScore` for command `apply_text_edits`: invalid type: boolean `true`, expected a number"},
      // non-negative integers
      {"read_selection_clipboard", R"({})", true, "[120,3000]"},
      {"read_selection_clipboard", R"({"settleMs":10000,"unknown":{"deep":[1]}})", true, "[10000,3000]"},
      {"read_selection_clipboard", R"({"settleMs":-1})", false,
       "invalid args `settleMs` for command `read_selection_clipboard`: invalid value: integer `-1`, expected a "
       "non-negative integer"},
      {"read_selection_clipboard", R"({"settleMs":-0,"maxUnits":18446744073709551615})", true,
       "[0,18446744073709551615]"},
      {"read_selection_clipboard", R"({"maxUnits":1e308})", false,
       "invalid args `maxUnits` for command `read_selection_clipboard`: invalid type: floating point `1e+308`, "
       "expected a non-negative integer"},
      {"read_selection_clipboard", R"({"settleMs":1.5})", false,
       "invalid args `settleMs` for command `read_selection_clipboard`: invalid type: floating point `1.5`, "
       "expected a non-negative integer"},
      {"read_selection_clipboard", R"({"maxUnits":"9"})", false,
       "invalid args `maxUnits` for command `read_selection_clipboard`: invalid type: string, expected a "
       "non-negative integer"},
      // byte arrays and a managed state after them
      {"speechmike_set_led", R"({"report":[0,255,16]})", true, "null"},
      {"speechmike_set_led", R"({"report":[1,300]})", false,
       "invalid args `report` for command `speechmike_set_led`: invalid value: integer `300`, expected an integer "
       "from 0 to 255"},
      {"speechmike_set_led", R"({"report":{"0":1}})", false,
       "invalid args `report` for command `speechmike_set_led`: invalid type: map, expected a sequence"},
      // booleans, the application handle, a bytes body
      {"set_dock_visible", R"({"visible":false})", true, "null"},
      {"set_dock_visible", bytes, false,
       "invalid args `visible` for command `set_dock_visible`: command set_dock_visible expected a value for key "
       "visible but the IPC call used a bytes payload"},
      {"set_dock_visible", R"({"visible":"true"})", false,
       "invalid args `visible` for command `set_dock_visible`: invalid type: string, expected a boolean"},
      // optional string and defaulted boolean; the bytes detail holds for optional arguments too
      {"start_native_capture", R"({})", true, "[null,false]"},
      {"start_native_capture", R"({"deviceName":"USB","captureSystemAudio":true})", true, R"(["USB",true])"},
      {"start_native_capture", bytes, false,
       "invalid args `deviceName` for command `start_native_capture`: command start_native_capture expected a "
       "value for key deviceName but the IPC call used a bytes payload"},
      // the command's own errors
      {"failing", "{}", false, "Aucun port libre dans la plage 5170-5179"},
      {"throwing", bytes, false, "CLIPBOARD_OPEN_FAILED: busy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " +
                 (std::holds_alternative<std::string>(c.body) ? std::get<std::string>(c.body) : "bytes"));
    // The "throwing" row sends bytes and still reaches its function: a command without arguments
    // does not look at its body.
    const auto answer = call(c.name, c.body);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->ok, c.resolved);
    // Results are compared as raw JSON, while errors are first turned from plain text into a JSON
    // string.
    EXPECT_EQ(answer->json, c.resolved ? c.json : json_string(c.json));
  }
  // Seven rows call inject_text but only two bodies decode, so these two entries prove that the
  // rejected calls did not run the function. The two checks below do the same for the dock and the
  // LED.
  EXPECT_EQ(injected, (std::vector<std::string>{"Bonjour", ""}));
  EXPECT_EQ(dock, std::vector<bool>{false});
  EXPECT_EQ(app.states().get<LedState>()->reports, (std::vector<std::vector<std::uint8_t>>{{0, 255, 16}}));
}

TEST_F(Dispatch, MissingStateIsReportedAndArgumentErrorsComeFirst) {
  // No state is managed in this test, so a body that decodes well fails one step later, at the
  // state.
  auto answer = call("speechmike_set_led", R"({"report":[1]})");
  EXPECT_EQ(answer->json, json_string("state not managed for field `state` on command `speechmike_set_led`. You must "
                                      "call `.manage()` before using this command"));
  // Two things are wrong here, a value above 255 and the missing state; the argument is the one to
  // be reported.
  answer = call("speechmike_set_led", R"({"report":[300]})");
  EXPECT_NE(answer->json.find("invalid args `report`"), std::string::npos);
}

TEST_F(Dispatch, NamesMatchExactly) {
  // Other case, a trailing space, a mere prefix and an empty name all have to miss: names are
  // neither trimmed nor folded.
  for (const char* name : {"Inject_text", "inject_text ", "inject", "", "plugin:event|listen"}) {
    EXPECT_FALSE(call(name, R"({"text":"x"})").has_value()) << name;
  }
  // dispatch gives no answer for an unknown name, so this text is there for whoever has to reject
  // the call.
  EXPECT_EQ(unknown_command_text("Inject_text"), "Command Inject_text not found");
}

TEST_F(Dispatch, DeferredAnswerArrivesFromAWorkerExactlyOnce) {
  // Filled by the "slow" command through a reference, so that command may only be called while
  // this test runs.
  std::vector<std::thread> workers;
  table.push_back(command(
      "slow",
      [&](bool fail, Reply<std::string> reply) {
        // The function returns at once and the reply moves into the thread, so the answer may come
        // after dispatch has ended.
        workers.emplace_back([fail, reply = std::move(reply)]() mutable {
          if (fail) {
            reply.reject("Micro indisponible");
          } else {
            reply.resolve(std::string("prêt"));
          }
          reply.resolve(std::string("twice"));  // ignored: answered already
        });
      },
      arg<bool>("fail"), reply<std::string>()));
  // The reply is destroyed unused when the function returns. This has to reject the call by
  // itself, or the caller would wait forever.
  table.push_back(command(
      "dropped", [](Reply<void>) {}, reply<void>()));

  auto answers = std::vector<std::shared_ptr<Answers>>{};
  // The third body fails while it is decoded, so it starts no thread and is answered by dispatch
  // itself.
  for (const char* body : {R"({"fail":false})", R"({"fail":true})", R"({})"}) {
    // The responder is made by hand because the fixture's call() looks for an answer at once,
    // while these may arrive only after the join.
    auto [responder, answer] = testing::recording_responder();
    CommandCall c{app, "overlay", "slow", std::string(body), std::move(responder)};
    // True for the third body as well: the name was found, even though the argument was not.
    ASSERT_TRUE(dispatch(table, c));
    answers.push_back(answer);
  }
  // Joined before the answers are read, so that each worker has finished, its second resolve
  // included. A thread still joinable when destroyed would end the program.
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(answers[0]->last()->text(), R"(resolve "prêt")");
  EXPECT_EQ(answers[1]->last()->text(), R"(reject "Micro indisponible")");
  EXPECT_EQ(answers[2]->last()->json,
            json_string("invalid args `fail` for command `slow`: command slow missing required key fail"));
  // The second resolve of each worker must not count, and the call rejected by dispatch has one
  // answer as well.
  for (const auto& a : answers) EXPECT_EQ(a->count(), 1);

  EXPECT_EQ(call("dropped", "{}")->json, json_string("command dropped ended without an answer"));
}

TEST(CoreCommands, AnswerIdentityAndPlatformWhateverTheBody) {
  fake::FakeAppHandle app;
  for (const std::string name : {"get_app_info", "get_platform"}) {
    // Neither the invalid JSON nor the bytes may matter, since both commands take no arguments and
    // so have nothing to decode.
    for (Body body : {Body(std::string("{}")), Body(std::string("nonsense")), Body(std::vector<std::uint8_t>{9})}) {
      // The label of the calling window must not influence the answer either.
      for (const char* window : {"main", "overlay", "ambient-widget"}) {
        const auto answer =
            testing::call([](CommandCall& c) { return invoke_handler(std::move(c)); }, app, name, body, window);
        // The version number is part of the expected text, so it has to be changed here together
        // with the program's version.
        EXPECT_EQ(testing::text(answer),
                  name == "get_app_info" ? R"(resolve "Vantrel Orvane v0.3.0")" : R"(resolve "linux")")
            << window;
      }
    }
  }
  // No other command pretends to exist until its module registers it.
  EXPECT_FALSE(testing::call([](CommandCall& c) { return invoke_handler(std::move(c)); }, app, "no_such_command",
                             std::string("{}")));
  // insert reports false for a name already present, so two entries with the same name make the
  // check fail and print that name. Calls are matched by name alone, which could not tell the two
  // apart.
  std::set<std::string_view> names;
  for (const auto& entry : commands::table()) EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
}

}  // namespace
}  // namespace vantrel_orvane_lib::dispatch
