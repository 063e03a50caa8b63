/*
 * Follows a page's call from its origin to its answer: which addresses count as the program's own,
 * how texts are packed for the page, and how the router picks who handles a command. The router
 * tests go through the fixture's route, which builds a router from the fixture's handler, access
 * check and plugin list, sends it one request and reads back the recorded answer. The handler
 * notes the names it is given in invoked_, so a test can also tell that a refused call did not get
 * that far.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_app_handle.hpp"
#include "shell/bridge.hpp"
#include "shell/ipc.hpp"
#include "support/call.hpp"

namespace vantrel_orvane_lib::shell {
namespace {

TEST(OwnPage, OnlyTheSchemeAndHostOfTheProgram) {
  struct Case {
    const char* uri;
    bool ours;
  };
  // Scheme and host have to match whole: "localhost.evil.example" merely begins with the host, and
  // a port, a user part or a scheme in capitals makes the address foreign too.
  for (const Case& c : {
           Case{"orvane://localhost/index.html", true},
           Case{"orvane://localhost/index.html?view=overlay", true},
           Case{"orvane://localhost/documents/42#top", true},
           Case{"orvane://localhost", true},
           Case{"orvane://localhost.evil.example/index.html", false},
           Case{"orvane://localhost:8080/index.html", false},
           Case{"orvane://user@localhost/index.html", false},
           Case{"ORVANE://localhost/index.html", false},
           Case{"https://localhost/index.html", false},
           Case{"http://orvane.localhost/", false},
           Case{"about:blank", false},
           Case{"", false},
       }) {
    EXPECT_EQ(is_own_page(c.uri), c.ours) << c.uri;
  }
}

// The engine's call reads the arguments and keeps no reference: a floating value would never
// be freed (the leak sanitizer of the unit suite sees one that is not released with the pointer).
TEST(Bridge, DeliveryArgumentsAreOwnedAndReleasedByTheCaller) {
  for (int i = 0; i < 3; ++i) {
    const std::string payload(64 * 1024, 'a');
    GVariantPtr args = deliver_arguments("native-audio-chunk", payload);
    ASSERT_TRUE(args);
    EXPECT_FALSE(g_variant_is_floating(args.get()));
    EXPECT_TRUE(g_variant_is_of_type(args.get(), G_VARIANT_TYPE_VARDICT));
    const char* event = nullptr;
    const char* text = nullptr;
    // "&s" lends a pointer into the variant instead of copying, so event and text are valid only
    // while args lives.
    EXPECT_TRUE(g_variant_lookup(args.get(), "e", "&s", &event));
    EXPECT_TRUE(g_variant_lookup(args.get(), "p", "&s", &text));
    EXPECT_STREQ(event, "native-audio-chunk");
    EXPECT_EQ(text, payload);
  }
}

TEST(Bridge, AnswersCarryTheirJsonTextUntouched) {
  // The leading 1 or 0 tells success from failure and the JSON follows as given: "b" stays ahead
  // of "a", which sorting the keys would turn round.
  EXPECT_EQ(encode_answer(true, R"({"b":1,"a":2})"), R"(1{"b":1,"a":2})");
  EXPECT_EQ(encode_answer(false, R"("Command x not found")"), R"(0"Command x not found")");
}

// A plugin that answers every command but "unknown".
class EchoPlugin : public Plugin {
 public:
  std::string_view name() const override { return "event"; }
  bool handle(std::string_view command, dispatch::CommandCall& call) override {
    // Returning false with the responder unused leaves it to the router to give the not-found
    // answer.
    if (command == "unknown") return false;
    // The answer shows what the router passed on: "plugin:event|listen" from main must arrive as
    // "listen" and give "listen@main".
    call.responder->resolve(to_json_text(Json(std::string(command) + "@" + call.window_label)));
    return true;
  }
};

class IpcRouterTest : public ::testing::Test {
 protected:
  IpcRouterTest() { plugins_.push_back(std::make_unique<EchoPlugin>()); }

  testing::Answer route(std::string name, std::string uri = "orvane://localhost/index.html", std::string label = "main",
                        std::string body = "{}") {
    // Made anew for every call, so a test can change access_ first and have the change count.
    IpcRouter router(app_, invoke_, access_, plugins_);
    auto [responder, answers] = testing::recording_responder();
    router.route({std::move(label), std::move(uri), std::move(name), std::move(body), std::move(responder)});
    EXPECT_EQ(answers->count(), 1);
    // The default answer keeps a call without any answer from reading an empty optional; the count
    // above has already failed the test then.
    return answers->last().value_or(testing::Answer{});
  }

  fake::FakeAppHandle app_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<std::string> invoked_;
  InvokeHandler invoke_ = [this](dispatch::CommandCall& call) {
    // Noted before the name is looked at, so invoked_ also holds the commands this handler turns
    // down.
    invoked_.push_back(call.name);
    if (call.name != "get_platform") return false;
    call.responder->resolve("\"linux\"");
    return true;
  };
  // A text refuses the command and is its answer, nullopt admits it; the label alone decides here.
  AccessCheck access_ = [](std::string_view name, std::string_view label) -> std::optional<std::string> {
    if (label == "overlay") return "Command " + std::string(name) + " not allowed by ACL";
    return std::nullopt;
  };
};

TEST_F(IpcRouterTest, ApplicationCommandsGoToTheDispatcher) {
  auto answer = route("get_platform");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.json, "\"linux\"");
  EXPECT_EQ(invoked_, std::vector<std::string>{"get_platform"});
}

TEST_F(IpcRouterTest, WhatNobodyKnowsGetsTheNotFoundText) {
  // "Get_Platform" shows that names are case-sensitive; the last two have the plugin prefix but no
  // "|" and command, and still get the common text with their full name.
  for (const char* name :
       {"inject_text", "Get_Platform", "", "plugin:event|unknown", "plugin:nosuch|listen", "plugin:event", "plugin:"}) {
    auto answer = route(name);
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_EQ(answer.json, to_json_text(Json("Command " + std::string(name) + " not found"))) << name;
  }
}

TEST_F(IpcRouterTest, PluginCommandsPassTheAccessCheckFirst) {
  auto admitted = route("plugin:event|listen", "orvane://localhost/index.html", "main");
  EXPECT_TRUE(admitted.ok);
  EXPECT_EQ(admitted.json, "\"listen@main\"");

  auto refused = route("plugin:event|listen", "orvane://localhost/index.html?view=overlay", "overlay");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json, "\"Command plugin:event|listen not allowed by ACL\"");
  EXPECT_TRUE(invoked_.empty());  // never reaches the application's dispatcher
}

TEST_F(IpcRouterTest, WithoutAPermissionListEveryPluginCommandIsRefused) {
  // An empty check has to refuse, not admit, even for main.
  access_ = nullptr;
  auto answer = route("plugin:event|listen");
  EXPECT_EQ(answer.json, "\"Command plugin:event|listen not allowed by ACL\"");
}

TEST_F(IpcRouterTest, PagesOfOtherOriginsMayCallNothing) {
  for (const char* uri : {"https://example.com/", "about:blank", "orvane://evil/index.html", ""}) {
    // A module or plugin command is refused as the permission list refuses it: every grant is local.
    for (const auto& [name, refusal] :
         {std::pair{"get_platform", " refused: only pages of orvane://localhost may call commands"},
          std::pair{"plugin:event|listen", " not allowed by ACL"}}) {
      // The label stays "main", which access_ admits, so both refusals come from the address.
      auto answer = route(name, uri);
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.json, to_json_text(Json("Command " + std::string(name) + refusal))) << uri;
    }
  }
  EXPECT_TRUE(invoked_.empty());
}

TEST_F(IpcRouterTest, BodiesNestedTooDeepAreRefusedBeforeAnyoneReadsThem) {
  // nested(2) gives "[[]]", so nested(129) is one level past the limit.
  const auto nested = [](std::size_t depth, std::string_view inner = "") {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
  };
  const std::string page = "orvane://localhost/index.html";
  for (const char* name : {"get_platform", "plugin:event|emit"}) {
    // The third body is not valid JSON, yet its answer is about depth as well: the levels are
    // counted before the text is parsed.
    for (const std::string& body : {R"({"payload":)" + nested(200000) + "}", nested(129), "{" + nested(200) + "}"}) {
      auto answer = route(name, page, "main", body);
      EXPECT_FALSE(answer.ok) << name;
      EXPECT_EQ(answer.json, to_json_text(Json("invalid IPC message: the arguments of " + std::string(name) +
                                               " are nested deeper than 128 levels")));
    }
    // Brackets inside strings are text, and 128 levels still pass.
    for (const std::string& body : {nested(128), R"({"text":")" + std::string(500, '[') + R"("[["})"}) {
      EXPECT_TRUE(route(name, page, "main", body).ok) << name;
    }
  }
  // The two admitted bodies of get_platform make the two entries; the refused ones left no trace,
  // and the plugin's calls do not come this way.
  EXPECT_EQ(invoked_, std::vector<std::string>(2, "get_platform"));
}

}  // namespace
}  // namespace vantrel_orvane_lib::shell
