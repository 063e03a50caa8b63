/*
 * Checks the logger from its settings to its output: which target and level pairs a filter admits,
 * how the environment's texts become settings, how one record is laid out as a line, and how the
 * installed logger behaves with several threads. The filter and layout tests use plain values and
 * leave no state behind. Only the last test installs the process-wide logger, which can be done
 * once.
 */
#include "core/log.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace vantrel_orvane_lib::log {
namespace {

using std::chrono::system_clock;

TEST(LogFilter, DefaultFilterAdmitsTheCoreAtDebugAndTheShellAtInfoOnly) {
  const auto filter = Filter::default_filter();
  struct Case {
    std::string_view target;
    Level level;
    bool logged;
  };
  // A directive covers its target and the modules below it, at its level and the more severe ones.
  // A target that no directive covers is refused even for errors.
  const Case cases[] = {
      {"vantrel_orvane_lib", Level::Debug, true},
      {"vantrel_orvane_lib::speechmike", Level::Debug, true},
      {"vantrel_orvane_lib::speechmike", Level::Trace, false},
      {"orvane_shell", Level::Info, true},
      {"orvane_shell::scheme", Level::Warn, true},
      {"orvane_shell::scheme", Level::Debug, false},
      {"webkit", Level::Error, false},
      {"", Level::Error, false},
  };
  for (const auto& c : cases) EXPECT_EQ(filter.enabled(c.target, c.level), c.logged) << c.target;
}

TEST(LogFilter, ParsesDirectivesAndPicksTheMostSpecificTarget) {
  // Covers three rules at once: spaces around a directive are dropped, level names ignore case,
  // and a bare level applies to targets without a directive of their own. The longer target wins,
  // so "off" for speechmike beats the TRACE of its parent.
  const auto filter = Filter::parse(" warn , vantrel_orvane_lib=TRACE,vantrel_orvane_lib::speechmike=off");
  ASSERT_TRUE(filter.has_value());
  EXPECT_TRUE(filter->enabled("anything", Level::Warn));
  EXPECT_FALSE(filter->enabled("anything", Level::Info));
  EXPECT_TRUE(filter->enabled("vantrel_orvane_lib::native_audio", Level::Trace));
  EXPECT_FALSE(filter->enabled("vantrel_orvane_lib::speechmike", Level::Error));
}

TEST(LogFilter, RejectsInvalidTextAndAcceptsEmpty) {
  for (std::string_view bad : {"verbose", "a=b", "=info", "a b=info", "vantrel_orvane=", "info=info=info"}) {
    EXPECT_FALSE(Filter::parse(bad).has_value()) << bad;
  }
  // Empty text is valid and means no directives, so everything is refused; it does not bring back
  // the default filter.
  const auto empty = Filter::parse("");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->directives().empty());
  EXPECT_FALSE(empty->enabled("vantrel_orvane_lib", Level::Error));
}

TEST(LogSettings, EnvironmentTable) {
  struct Case {
    const char* filter;
    const char* no_color;
    std::vector<Filter::Directive> directives;
    bool colour;
  };
  const auto defaults = Filter::default_filter().directives();
  // A filter that is unset, malformed or not UTF-8 gives the defaults, while an empty one is kept
  // as empty. Colour goes off only for a non-empty no_color: "" leaves it on, and "no" turns it
  // off because the value's meaning is not read.
  const Case cases[] = {
      {nullptr, nullptr, defaults, true},
      {"warn", "", {{"", Level::Warn}}, true},
      {"nonsense here", "1", defaults, false},
      {"\xff\xfe", nullptr, defaults, true},  // not UTF-8
      {"", "no", {}, false},
  };
  for (const auto& c : cases) {
    const auto settings = settings_from_environment(c.filter, c.no_color);
    EXPECT_EQ(settings.filter.directives(), c.directives) << (c.filter ? c.filter : "(unset)");
    EXPECT_EQ(settings.colour, c.colour);
  }
}

TEST(LogLine, PlainLayoutWithFields) {
  const auto time = system_clock::time_point(std::chrono::microseconds(1'767'225'600'123'456));
  // The level is padded to five characters, hence two spaces before INFO. Text values are quoted
  // when they hold a space or are empty; numbers, booleans and the message are not.
  EXPECT_EQ(format_line(time, Level::Info, "vantrel_orvane_lib", "Vantrel Orvane démarré avec succès",
                        {{"port", 5170}, {"name", "deux mots"}, {"ok", true}, {"empty", ""}}, false),
            "2026-01-01T00:00:00.123456Z  INFO vantrel_orvane_lib: Vantrel Orvane démarré avec succès port=5170 "
            "name=\"deux mots\" ok=true empty=\"\"\n");
}

TEST(LogLine, ColourCodesOnlyWhenAsked) {
  const auto time = system_clock::time_point{};
  const auto coloured = format_line(time, Level::Error, "t", "m", {}, true);
  EXPECT_NE(coloured.find("\x1b[31mERROR"), std::string::npos);
  EXPECT_EQ(format_line(time, Level::Error, "t", "m", {}, false).find('\x1b'), std::string::npos);
}

TEST(LogLine, ControlCharactersCannotSplitOrForgeALine) {
  // The line break, the escape character and the quote are written out as visible text, so one
  // record stays one line and a value cannot close its own quotes.
  const auto line = format_line(system_clock::time_point{}, Level::Warn, "t", "a\nb\x1b[31m",
                                {{"v", "x\"\n1970-01-01T00:00:00Z ERROR forged"}}, false);
  EXPECT_EQ(line,
            "1970-01-01T00:00:00.000000Z  WARN t: a\\nb\\x1b[31m v=\"x\\\"\\n1970-01-01T00:00:00Z ERROR forged\"\n");
}

TEST(LogInstall, OnceOnlyAndLinesNeverInterleave) {
  // The logger stays installed for the rest of the process, so its sink must outlive the test.
  static std::vector<std::string> lines;
  Settings settings;
  settings.colour = false;
  // The sink takes no lock of its own, so it relies on the logger to call it for one line at a
  // time.
  settings.sink = [&](std::string_view line) { lines.emplace_back(line); };
  ASSERT_TRUE(install(std::move(settings)));
  EXPECT_FALSE(install(Settings{}));

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) info("vantrel_orvane_lib::test", "ligne", {{"thread", t}, {"i", i}});
    });
  }
  for (auto& thread : threads) thread.join();
  // Neither line may arrive: the first target has no directive, and the second is at trace while
  // its target is admitted from debug up.
  debug("other_crate", "dropped");
  trace("vantrel_orvane_lib", "dropped");

  // 4 threads x 200 lines. The total also shows that the refused second install left the first
  // sink in place.
  ASSERT_EQ(lines.size(), 800u);
  for (const auto& line : lines) {
    // The first line break is also the last character, so each sink call carries exactly one whole
    // line.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_NE(line.find(" INFO vantrel_orvane_lib::test: ligne thread="), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace vantrel_orvane_lib::log
