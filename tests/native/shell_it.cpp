// The shell on a real X server with openbox: windows, window-manager hints, closing, the bridge
// and the events in real web views. The X server comes from the suite's environment (Xvfb on
// a display it picks); openbox and the XDG homes are this file's own.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <tuple>

#include <nlohmann/json.hpp>

#include "floating_windows/floating_windows.hpp"
#include "platform/fake/fake_hid.hpp"
#include "platform/fake/fake_output_volume.hpp"
#include "platform/fake/fake_tray.hpp"
#include "shell/application.hpp"
#include "shell/plugins/window_module.hpp"
#include "speechmike/speechmike.hpp"
#include "startup/lib.hpp"
#include "support/call.hpp"
#include "system_audio/ducking.hpp"
#include "windows.hpp"

// Last: Xlib's macros (None, Status...) clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

namespace vantrel_orvane_lib::shell {
namespace {

using namespace std::chrono_literals;

// Iterates the main loop until `done` holds; generous, since the machine may be loaded.
template <class F>
bool pump_until(F done, std::chrono::milliseconds timeout = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is asked before the clock, so one that already holds passes whatever the
  // timeout.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The iteration does not block, since a blocking one could sleep past the deadline on an idle
    // loop. The short sleep is taken when nothing was dispatched, so pending work is handled
    // without delay.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Keeps the loop turning for the span, where a plain sleep would hold back page messages and GTK
// events. Spans have to stay under pump_until's default of 60 seconds, which would end the wait
// early.
void pump_for(std::chrono::milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  pump_until([&] { return std::chrono::steady_clock::now() > until; });
}

// Runs an async function body in the page and gives its result as JSON text.
std::string page_eval(WebKitWebView* view, const std::string& body) {
  struct Done {
    bool finished = false;
    std::string json;
  } done;
  // The call returns at once and the callback runs later from the loop that pump_until turns, on
  // this same thread, so done needs no lock.
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Done*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) {
          char* json = jsc_value_to_json(value, 0);
          // An undefined result has no JSON text and comes back as the bare word, without quotes.
          out->json = json ? json : "undefined";
          g_free(json);
          g_object_unref(value);
        } else {
          // A script that throws gives a text starting with "ERROR ", so a comparison with the
          // expected JSON fails and shows the engine's message.
          out->json = std::string("ERROR ") + (error ? error->message : "?");
          if (error) g_error_free(error);
        }
        out->finished = true;
      },
      &done);
  EXPECT_TRUE(pump_until([&] { return done.finished; }));
  return done.json;
}

// A connection of its own beside GTK's, so that the tests read what the X server holds and not
// what GTK believes. The object owns the display and cannot be copied, since a second owner would
// close it twice.
class X11 {
 public:
  X11() : display_(XOpenDisplay(nullptr)) {}
  ~X11() {
    if (display_) XCloseDisplay(display_);
  }
  X11(const X11&) = delete;
  X11& operator=(const X11&) = delete;

  // To be asked first on a new connection: the other methods hand display_ to Xlib unchecked.
  bool open() const { return display_ != nullptr; }
  Display* display() const { return display_; }
  ::Window root() const { return DefaultRootWindow(display_); }

  // A property of format 32, element by element (Xlib hands them over as longs).
  std::vector<unsigned long> property(::Window window, const char* name, Atom type) {
    // Stays empty alike for a property that is absent, of another type or of another format, which
    // lets callers poll for one that has yet to appear.
    std::vector<unsigned long> out;
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // The length is counted in units of 32 bits, so at most 64 elements are read; the False after
    // it leaves the property in place.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 64, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data && format == 32) {
      auto* items = reinterpret_cast<unsigned long*>(data);
      out.assign(items, items + count);
    }
    if (data) XFree(data);
    return out;
  }

  std::vector<std::string> atoms(::Window window, const char* name) {
    std::vector<std::string> out;
    for (unsigned long atom : property(window, name, XA_ATOM)) {
      char* text = XGetAtomName(display_, atom);
      // Copied first, because the name is Xlib's allocation and goes back to it on the next line.
      out.emplace_back(text);
      XFree(text);
    }
    return out;
  }

  std::optional<std::uint32_t> cardinal(::Window window, const char* name) {
    auto values = property(window, name, XA_CARDINAL);
    // A list of several values counts as no answer, just like a missing property.
    if (values.size() != 1) return std::nullopt;
    // Keeps the 32 bits the property carries, so that "every desktop" compares equal to 0xFFFFFFFF
    // however the upper half of the long was filled.
    return static_cast<std::uint32_t>(values[0]);
  }

  // A text property (WM_NAME as STRING, _NET_WM_NAME as UTF8_STRING).
  std::string text(::Window window, const char* name, const char* type) {
    std::string out;
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // 1024 units of 32 bits are up to 4096 bytes. The type must match as well: asking for a STRING
    // where a UTF8_STRING is stored gives an empty text.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1024, False,
                           XInternAtom(display_, type, False), &actual, &format, &count, &after, &data) == Success &&
        data && format == 8)
      out.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return out;
  }

  // WM_HINTS input: whether the window accepts the focus; nothing without the hint.
  std::optional<bool> input_hint(::Window window) {
    XWMHints* hints = XGetWMHints(display_, window);
    std::optional<bool> out;
    // The input member means something only when its flag is set; without the check a window
    // lacking the hint would look like one that refuses the focus.
    if (hints && (hints->flags & InputHint)) out = hints->input != 0;
    if (hints) XFree(hints);
    return out;
  }

  // A dock-like window of our own whose strut the window manager takes from the work area:
  // `strut` is the twelve values of _NET_WM_STRUT_PARTIAL.
  ::Window strut_window(const std::array<long, 12>& strut) {
    ::Window w = XCreateSimpleWindow(display_, root(), 0, 0, 100, 100, 0, 0, 0);
    Atom dock = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dock), 1);
    // Type and strut are in place before the window is mapped, since the window manager looks at
    // them when it takes the window over.
    set_strut(w, strut);
    XMapWindow(display_, w);
    // Nothing here waits for a reply, so without the flush the requests could sit in Xlib's buffer
    // while the test waits for their effect.
    XFlush(display_);
    return w;
  }

  // Format 32 means an array of C longs to Xlib, even where a long has 64 bits, hence the element
  // type. Writing to a mapped window replaces the old strut whole.
  void set_strut(::Window w, const std::array<long, 12>& strut) {
    XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut.data()), 12);
    XFlush(display_);
  }

  void destroy(::Window w) {
    XDestroyWindow(display_, w);
    XFlush(display_);
  }

  XWindowAttributes attributes(::Window window) {
    // Zeroed, so that attributes which could not be read look like an unmapped window without a
    // size.
    XWindowAttributes a{};
    XGetWindowAttributes(display_, window, &a);
    return a;
  }

  // The window the window manager framed `window` in (the root when it is not framed).
  ::Window parent(::Window window) {
    ::Window root_return = 0, parent_return = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, window, &root_return, &parent_return, &children, &count);
    // The children are not wanted, but Xlib allocates their list all the same.
    if (children) XFree(children);
    return parent_return;
  }

  // The root's child that a click at the centre of `window` would go to: the server goes by
  // input shapes. 0 when no window takes it.
  ::Window under_centre_of(::Window window) {
    // Moves the real pointer and then asks the server what lies under it. For a window of 200 by
    // 100 whose corner is at (30, 40) on the root, the pointer goes to (130, 90).
    const XWindowAttributes a = attributes(window);
    int x = 0, y = 0;
    ::Window ignored = 0;
    XTranslateCoordinates(display_, window, root(), a.width / 2, a.height / 2, &x, &y, &ignored);
    XWarpPointer(display_, 0, root(), 0, 0, 0, 0, x, y);
    ::Window root_return = 0, child = 0;
    int root_x, root_y, win_x, win_y;
    unsigned mask;
    XQueryPointer(display_, root(), &root_return, &child, &root_x, &root_y, &win_x, &win_y, &mask);
    return child;
  }

 private:
  Display* display_;
};

::Window xid(Window* window) { return gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window->gtk_window()))); }

bool has(const std::vector<std::string>& list, const char* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Declared by hand for posix_spawnp: openbox inherits this process's environment, with the display
// and the variables Desktop sets before starting it.
extern "C" char** environ;

// openbox on the test's X server, stopped by its process id; XDG homes in a fresh directory.
class Desktop {
 public:
  // Has to run before GTK and WebKit first ask for their directories, because GLib remembers the
  // XDG homes once it has looked them up.
  Desktop() {
    // mkdtemp writes the final name over the X's, so this is an array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/orvane-shell-it.XXXXXX";
    home_ = mkdtemp(pattern);
    for (auto [variable, kind] :
         {std::pair{"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}, {"XDG_CONFIG_HOME", "config"}}) {
      std::filesystem::create_directories(home_ / kind);
      setenv(variable, (home_ / kind).c_str(), 1);
    }
    setenv("NO_AT_BRIDGE", "1", 1);
    // The argument list takes pointers to non-const characters, hence arrays here too.
    char openbox[] = "openbox", flag[] = "--sm-disable";
    char* argv[] = {openbox, flag, nullptr};
    // A failed start leaves 0, which the destructor skips: kill with process id 0 would signal the
    // test's own process group.
    if (posix_spawnp(&wm_, "openbox", nullptr, nullptr, argv, environ) != 0) wm_ = 0;
  }
  ~Desktop() {
    if (wm_ > 0) {
      kill(wm_, SIGTERM);
      // Waits until openbox has really ended, which also reaps it, before its directories are
      // removed.
      waitpid(wm_, nullptr, 0);
    }
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not let out.
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

 private:
  std::filesystem::path home_;
  pid_t wm_ = 0;
};

// One application for the whole suite: GTK and WebKit live once per process.
class ShellIt : public ::testing::Test {
 protected:
  // The order matters: the desktop first, then proof that the window manager runs, then the
  // application, so that its windows are managed from their first mapping.
  static void SetUpTestSuite() {
    desktop_ = new Desktop;
    {
      // A passing connection, because x_ belongs to a fixture object and none exists yet at this
      // point.
      X11 x;
      ASSERT_TRUE(x.open()) << "no X server";
      // A window manager that follows the EWMH convention puts this property on the root once it
      // is in charge; its presence is the sign to go on.
      ASSERT_TRUE(pump_until([&] { return !x.property(x.root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty(); }))
          << "openbox did not start";
    }
    Builder builder;
    speechmike::ListenerEnv hid;
    hid.hid = std::make_shared<fake::FakeHid>(std::make_shared<fake::VirtualHidClock>());
    hid.start_thread = [](std::function<void()>) {};  // the listener has tests of its own
    builder.states().manage<speechmike::SpeechMikeState>(hid);
    // Not a fake, unlike the devices around it: the work-area test sets struts on the X server and
    // expects to read them through this state.
    builder.states().manage<floating_windows::FloatingWindowsState>(platform::make_work_area());
    builder.states().manage<system::SystemAudioState>(std::make_shared<fake::FakeOutputVolume>());
    builder.on_window_event(hide_on_close);
    // Knows two made-up commands; false for any other name leads to the "not found" answer that
    // the tests look for.
    builder.invoke_handler([](dispatch::CommandCall& call) {
      // Echoes the text body it was sent. std::get throws if the body came as bytes, so pages have
      // to call it with JSON.
      if (call.name == "echo_later") {
        // Answered later from a worker, as a command that waits would.
        std::thread([responder = std::move(call.responder), body = std::get<std::string>(call.body)]() mutable {
          // The thread has its own responder and body by now, so nothing here refers to the call
          // after the handler has returned.
          std::this_thread::sleep_for(50ms);
          responder->resolve(body);
        }).detach();
        return true;
      }
      if (call.name == "dropped") {
        // The responder ends with the thread's function, unanswered. That alone must produce the
        // error "command dropped ended without an answer" in the page.
        std::thread([responder = std::move(call.responder)] {}).detach();
        return true;
      }
      return false;
    });
    builder.on_page_reloaded([](AppHandle&, const std::string& label) { reloaded_.push_back(label); });
    builder.tray_backend(std::make_unique<fake::FakeTrayBackend>());
    builder.setup([](Application& app) { return setup_app(app); });
    // 32 by 32 pixels of four bytes each make the 4096.
    static std::array<std::uint8_t, 4096> icon{};
    ShellContext context;
    context.windows = config::kWindows;
    context.data_directory_name = "vantrel-orvane-it";
    context.default_window_icon = {32, 32, icon};
    // Static because the context gets its address and the application lives on after this
    // function.
    static assets::AssetTable table = assets::embedded_assets();
    context.assets = &table;
    // Given up for good: TearDownTestSuite deletes the desktop alone, and the application stays
    // until the process ends.
    app_ = Application::build(std::move(builder), std::move(context)).release();
    app_->start();
    // The tests run scripts in these pages, so their first loads have to be over; it also keeps
    // those loads apart from the reloads a later test counts.
    ASSERT_TRUE(pump_until([] {
      for (auto* window : app_->windows()) {
        if (webkit_web_view_is_loading(window->web_view())) return false;
      }
      return true;
    }));
  }

  static void TearDownTestSuite() { delete desktop_; }

  // Static, since gtest makes a new fixture object for every test while the desktop and the
  // application are shared. A test that shows a window or loads another page therefore has to put
  // things back.
  static Desktop* desktop_;
  static Application* app_;
  static std::vector<std::string> reloaded_;
  X11 x_;
};
std::vector<std::string> ShellIt::reloaded_;

Desktop* ShellIt::desktop_ = nullptr;
Application* ShellIt::app_ = nullptr;

TEST_F(ShellIt, CreatesTheThreeWindowsInOrderWithMainShownAtItsSize) {
  auto windows = app_->windows();
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0]->label(), "main");
  EXPECT_EQ(windows[1]->label(), "overlay");
  EXPECT_EQ(windows[2]->label(), "ambient-widget");
  EXPECT_EQ(windows[1]->uri(), "orvane://localhost/index.html?view=overlay");

  // Mapping goes through the window manager and takes a while, so it is waited for; the size is
  // read after that.
  ASSERT_TRUE(pump_until([&] { return x_.attributes(xid(windows[0])).map_state == IsViewable; }));
  auto main = x_.attributes(xid(windows[0]));
  EXPECT_EQ(main.width, 987);
  EXPECT_EQ(main.height, 680);
  // The hidden windows must already have an X window, though an unmapped one, or xid would have
  // nothing to name.
  EXPECT_EQ(x_.attributes(xid(windows[1])).map_state, IsUnmapped);
  EXPECT_EQ(x_.attributes(xid(windows[2])).map_state, IsUnmapped);
  EXPECT_FALSE(has(x_.atoms(xid(windows[0]), "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"));
}

TEST_F(ShellIt, FloatingWindowsOnceShownAreAboveOnEveryDesktopAndOutOfTheTaskbar) {
  for (const char* label : {"overlay", "ambient-widget"}) {
    Window* window = app_->window(label);
    ASSERT_TRUE(app_->handle().show_window(label));
    ASSERT_TRUE(pump_until([&] { return x_.attributes(xid(window)).map_state == IsViewable; })) << label;
    // Once this atom is there the window manager has written its state, and the other two are read
    // from one list taken afterwards.
    ASSERT_TRUE(pump_until([&] { return has(x_.atoms(xid(window), "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"); }));
    auto state = x_.atoms(xid(window), "_NET_WM_STATE");
    EXPECT_TRUE(has(state, "_NET_WM_STATE_ABOVE")) << label;
    EXPECT_TRUE(has(state, "_NET_WM_STATE_SKIP_PAGER")) << label;
    // openbox tells "every desktop" by the desktop number alone, not by a sticky state.
    EXPECT_EQ(x_.cardinal(xid(window), "_NET_WM_DESKTOP"), 0xFFFFFFFFu) << label;
    app_->handle().hide_window(label);
  }
}

TEST_F(ShellIt, TheWidgetTakesNoFocusAndASecondPinChangesNothing) {
  auto snapshot = [&](Window* window) {
    const ::Window id = xid(window);
    auto state = x_.atoms(id, "_NET_WM_STATE");
    // The order of the atoms carries no meaning, so a list rewritten in another order must not
    // count as a change.
    std::sort(state.begin(), state.end());
    const auto input = x_.input_hint(id);
    return std::tuple(state, x_.cardinal(id, "_NET_WM_DESKTOP"), input, x_.atoms(id, "_NET_WM_ALLOWED_ACTIONS"));
  };
  // The decltype only names the tuple's type; snapshot is not called with the null pointer.
  std::vector<decltype(snapshot(nullptr))> before;
  for (const char* label : {"overlay", "ambient-widget"}) {
    Window* window = app_->window(label);
    ASSERT_TRUE(app_->handle().show_window(label));
    ASSERT_TRUE(pump_until([&] { return x_.cardinal(xid(window), "_NET_WM_DESKTOP") == 0xFFFFFFFFu; }));
    ASSERT_TRUE(pump_until([&] { return has(x_.atoms(xid(window), "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"); }));
    pump_for(500ms);  // the window manager settles the state it was mapped with
    before.push_back(snapshot(window));
  }
  // Compared as an optional, so a widget without any input hint fails here too instead of passing
  // for false.
  EXPECT_EQ(x_.input_hint(xid(app_->window("ambient-widget"))), false);
  EXPECT_EQ(x_.input_hint(xid(app_->window("overlay"))), true);

  // Both windows are shown and already carry the pinned state, so this call should leave the
  // snapshots equal; the half second gives a change time to show.
  all_desktops::pin_floating_windows(app_->handle());
  pump_for(500ms);
  EXPECT_EQ(snapshot(app_->window("overlay")), before[0]);
  EXPECT_EQ(snapshot(app_->window("ambient-widget")), before[1]);
  for (const char* label : {"overlay", "ambient-widget"}) app_->handle().hide_window(label);
}

TEST_F(ShellIt, MainIsNamedForTheWindowManagerAndStaysUnmaximised) {
  Window* main = app_->window("main");
  ASSERT_TRUE(pump_until([&] { return x_.attributes(xid(main)).map_state == IsViewable; }));
  EXPECT_EQ(x_.text(xid(main), "_NET_WM_NAME", "UTF8_STRING"), "Vantrel Orvane");
  EXPECT_EQ(x_.text(xid(main), "WM_NAME", "STRING"), "Vantrel Orvane");
  // The functions: resize, move, minimise, close; no "all" flag, no maximise.
  EXPECT_EQ(x_.property(xid(main), "_MOTIF_WM_HINTS", XInternAtom(x_.display(), "_MOTIF_WM_HINTS", False)).at(1),
            0x2eu);
  // openbox offers maximising all the same (a title-bar double click asks for it): the window
  // takes its size back.
  const auto before = x_.attributes(xid(main));
  gtk_window_maximize(main->gtk_window());
  // A fixed wait, because waiting for "not maximised" would succeed at once, before the request
  // had been handled at all.
  pump_for(1s);
  EXPECT_FALSE(has(x_.atoms(xid(main), "_NET_WM_STATE"), "_NET_WM_STATE_MAXIMIZED_VERT"));
  EXPECT_EQ(x_.attributes(xid(main)).width, before.width);
  EXPECT_EQ(x_.attributes(xid(main)).height, before.height);
}

TEST_F(ShellIt, TheDockCommandTakesMainOutOfTheTaskbarAndBack) {
  Window* main = app_->window("main");
  ASSERT_TRUE(app_->handle().show_window("main"));
  ASSERT_TRUE(pump_until([&] { return x_.attributes(xid(main)).map_state == IsViewable; }));
  // Asks the server anew at every call, so it can serve as a condition for pump_until.
  const auto skipped = [&] { return has(x_.atoms(xid(main), "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"); };
  EXPECT_FALSE(skipped());
  // The command's answer does not wait for the window manager, so the change in the taskbar state
  // is polled for afterwards.
  EXPECT_EQ(testing::call(app_->handle(), "set_dock_visible", R"({"visible":false})"), "resolve null");
  EXPECT_TRUE(pump_until(skipped));
  EXPECT_EQ(testing::call(app_->handle(), "set_dock_visible", R"({"visible":true})"), "resolve null");
  EXPECT_TRUE(pump_until([&] { return !skipped(); }));
}

TEST_F(ShellIt, WorkAreaInsetsFollowPanelStruts) {
  auto* state = app_->states().get<floating_windows::FloatingWindowsState>();
  ASSERT_NE(state, nullptr);
  // Compared as text, so the order of the members is part of the expectation.
  auto insets = [&] { return all_desktops::screen_work_area_insets(app_->handle(), *state).dump(); };
  auto settles_at = [&](const std::string& expected) { return pump_until([&] { return insets() == expected; }, 10s); };
  // Starts from a bare work area: a strut left by another window would add to the numbers below.
  ASSERT_TRUE(settles_at(R"({"top":0,"right":0,"bottom":0,"left":0})")) << insets();

  // The first four values are the depths at left, right, top and bottom, so 70 is taken from the
  // bottom; the last pair says it spans 0 to 1919 along that edge.
  const ::Window panel = x_.strut_window({0, 0, 0, 70, 0, 0, 0, 0, 0, 0, 0, 1919});
  EXPECT_TRUE(settles_at(R"({"top":0,"right":0,"bottom":70,"left":0})")) << insets();
  // The same window moves its strut: 48 at the left, spanning 0 to 1079 by the fifth and sixth
  // values. The bottom has to return to 0, which shows that the old strut is not kept.
  x_.set_strut(panel, {48, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(settles_at(R"({"top":0,"right":0,"bottom":0,"left":48})")) << insets();
  x_.destroy(panel);
  EXPECT_TRUE(settles_at(R"({"top":0,"right":0,"bottom":0,"left":0})")) << insets();
}

TEST_F(ShellIt, AClickThroughWindowLetsClicksPassItsFrameToo) {
  Window* overlay = app_->window("overlay");
  overlay->set_click_through(true);  // while withdrawn, as the overlay's page asks before showing it
  app_->handle().show_window("overlay");
  ASSERT_TRUE(pump_until([&] { return x_.attributes(xid(overlay)).map_state == IsViewable; }));
  // Read after mapping, since the window manager puts the window into its frame at that moment;
  // before it the parent would be the root.
  const ::Window frame = x_.parent(xid(overlay));
  ASSERT_NE(frame, x_.root()) << "openbox frames every window";
  // Compared with the frame and not with 0, because another window such as main may lie beneath
  // and take the click.
  EXPECT_TRUE(pump_until([&] { return x_.under_centre_of(xid(overlay)) != frame; }, 5s));

  overlay->set_click_through(false);
  // Also shows that the overlay is topmost at this spot, so the result above did not come from a
  // window covering it.
  EXPECT_TRUE(pump_until([&] { return x_.under_centre_of(xid(overlay)) == frame; }, 5s));
  app_->handle().hide_window("overlay");
  ASSERT_TRUE(pump_until([&] { return x_.attributes(xid(overlay)).map_state == IsUnmapped; }));
}

TEST_F(ShellIt, ClosingAWindowOnlyHidesIt) {
  Window* overlay = app_->window("overlay");
  app_->handle().show_window("overlay");
  ASSERT_TRUE(pump_until([&] { return x_.attributes(xid(overlay)).map_state == IsViewable; }));
  gtk_window_close(overlay->gtk_window());  // the same request as the window manager's close
  ASSERT_TRUE(pump_until([&] { return x_.attributes(xid(overlay)).map_state == IsUnmapped; }));
  // The label still leads to the same object, so the window was kept and not made again.
  EXPECT_EQ(app_->window("overlay"), overlay);
  EXPECT_FALSE(overlay->visible());
  // Its page keeps running.
  EXPECT_EQ(page_eval(overlay->web_view(), "return typeof window.__ORVANE__.invoke;"), "\"function\"");
}

TEST_F(ShellIt, EventsReachEveryWindowOrOneLabelWithKeyOrderKeptAndLatestOnesCoalesced) {
  for (auto* window : app_->windows()) {
    // The payload is stringified inside the page, so that its key order can be checked later; the
    // engine's result transport would not keep it.
    page_eval(window->web_view(), R"(
      window.__got = [];
      window.__ORVANE__.listen("ping", (e) => window.__got.push(JSON.stringify(e.payload)));
      return true;)");
  }
  // The thread is joined while the loop stands still, so an emit that waited for the main thread
  // would hang here.
  std::thread([&] { app_->handle().emit("ping", R"({"z":1,"a":[2,3]})"); }).join();
  pump_for(200ms);  // the emit from a thread reaches the pages through the loop
  EXPECT_TRUE(app_->handle().emit_to("overlay", "ping", R"("only overlay")"));
  // A label without a window is reported by false and disturbs no page.
  EXPECT_FALSE(app_->handle().emit_to("nosuch", "ping", "null"));
  pump_for(300ms);
  // Of the values emitted while the loop is away, only the newest goes out; a later one too.
  std::thread([&] {
    // The loop does not turn between the three calls, so 3 takes the place of 1 and 2 before
    // anything is sent.
    for (int i = 1; i <= 3; ++i) app_->handle().emit_latest("ping", std::to_string(i));
  }).join();
  // Needed between the two: without it 4 would replace the waiting 3, and the pages would see one
  // value fewer.
  pump_for(200ms);
  std::thread([&] { app_->handle().emit_latest("ping", "4"); }).join();
  pump_for(200ms);
  const auto got = [&](const char* label) {
    return page_eval(app_->window(label)->web_view(), "return window.__got;");
  };
  // Every entry is a payload's JSON held as a string, hence the escaped quotes.
  EXPECT_EQ(got("main"), R"(["{\"z\":1,\"a\":[2,3]}","3","4"])");
  EXPECT_EQ(got("ambient-widget"), R"(["{\"z\":1,\"a\":[2,3]}","3","4"])");
  EXPECT_EQ(got("overlay"), R"(["{\"z\":1,\"a\":[2,3]}","\"only overlay\"","3","4"])");
}

TEST_F(ShellIt, PagesHearAWindowsFrameWhenItMovesShowsOrHides) {
  plugins::WindowModule module;  // the program's own is made by its start-up
  module.setup(*app_);
  WebKitWebView* main = app_->window("main")->web_view();
  // Frames of the other windows come through the same event, so the listener keeps those of the
  // widget.
  page_eval(main, R"(
    window.__frames = [];
    window.__ORVANE__.listen("orvane://frame", (e) => {
      if (e.payload.label === "ambient-widget") window.__frames.push(e.payload);
    });
    return true;)");
  Window* widget = app_->window("ambient-widget");
  // The client area as X has it, in the event's form.
  const auto on_screen = [&](bool visible) {
    int x = 0, y = 0;
    ::Window child = 0;
    // The client window's own corner taken to root coordinates. The x and y of its attributes
    // would not do, being relative to the window manager's frame.
    XTranslateCoordinates(x_.display(), xid(widget), x_.root(), 0, 0, &x, &y, &child);
    const auto a = x_.attributes(xid(widget));
    return nlohmann::ordered_json{{"label", "ambient-widget"}, {"x", x},          {"y", y},
                                  {"width", a.width},         {"height", a.height}, {"visible", visible}}
        .dump();
  };
  // Stringified in the page: the engine's own result transport does not keep key order.
  const auto last = [&] {
    return nlohmann::json::parse(page_eval(main, "return JSON.stringify(window.__frames.at(-1) ?? null);"))
        .get<std::string>();
  };

  ASSERT_TRUE(app_->handle().show_window("ambient-widget"));
  for (const auto& [x, y] : {std::pair{200, 150}, {640, 420}}) {
    // Where the client area ends up depends on the frame as well, so the event is compared with
    // what the server reports and not with x and y.
    gtk_window_move(widget->gtk_window(), x, y);
    EXPECT_TRUE(pump_until([&] { return last() == on_screen(true); }, 10s)) << last() << " " << on_screen(true);
  }
  const auto origin = nlohmann::json::parse(on_screen(true));
  EXPECT_EQ(testing::text(testing::call([&](dispatch::CommandCall& c) { return module.handle("inner_position", c); },
                                        app_->handle(), "plugin:window|inner_position",
                                        std::string(R"({"label": "ambient-widget"})"))),
            "resolve " + nlohmann::ordered_json({{"x", origin["x"]}, {"y", origin["y"]}}).dump());
  // Hiding sends an event too, still with the client area's place and size but with visible false.
  app_->handle().hide_window("ambient-widget");
  EXPECT_TRUE(pump_until([&] { return last() == on_screen(false); }, 10s)) << last();
}

TEST_F(ShellIt, CallsAreAnsweredOnceEvenWhenLaterOrNever) {
  WebKitWebView* main = app_->window("main")->web_view();
  auto call = [&](const std::string& expression) {
    // Stringified in the page: the engine's own result transport does not keep key order.
    return page_eval(main, "try { return JSON.stringify({ok: await " + expression +
                               "}); } catch (e) { return JSON.stringify({err: e}); }");
  };
  // The page returns a string and page_eval encodes it again, so the expected text is encoded
  // likewise: {"ok":1} becomes "{\"ok\":1}".
  const auto text = [](const std::string& json) { return nlohmann::json(json).dump(); };
  EXPECT_EQ(call(R"(window.__ORVANE__.invoke("echo_later", {"b": 1, "a": "é"}))"), text(R"({"ok":{"b":1,"a":"é"}})"));
  EXPECT_EQ(call(R"(window.__ORVANE__.invoke("dropped"))"),
            text(R"({"err":"command dropped ended without an answer"})"));
  EXPECT_EQ(call(R"(window.__ORVANE__.invoke("inject_text", {}))"), text(R"({"err":"Command inject_text not found"})"));
  // Goes past invoke to the raw message handler, whose promise resolves even for a failure. So the
  // refusal stands under "ok" and still has its leading 0.
  EXPECT_EQ(call(R"(window.webkit.messageHandlers.orvane.postMessage({nope: 1}))"),
            text(R"({"ok":"0\"invalid IPC message: expected {cmd, json | bytes}\""})"));
  // A name or body is taken whole or not at all: nothing after a NUL or a lone surrogate is cut off.
  EXPECT_EQ(call(R"(window.__ORVANE__.invoke("echo_later\u0000x", {}))"),
            text(R"({"err":"Command echo_later\u0000x not found"})"));
  for (const char* message :
       {R"({cmd: "echo_later\ud800x", json: "{}"})", R"({cmd: "echo_later", json: "{}\ud800x"})"}) {
    EXPECT_EQ(call("window.webkit.messageHandlers.orvane.postMessage(" + std::string(message) + ")"),
              text(R"({"ok":"0\"invalid IPC message: expected {cmd, json | bytes}\""})"))
        << message;
  }
}

TEST_F(ShellIt, OddRequestPathsGetThePage) {
  WebKitWebView* main = app_->window("main")->web_view();
  // Broken escapes, an encoded NUL, climbing dots and doubled slashes: whatever the path, the
  // answer is the page with status 200 and not an error. Dumping the path as JSON quotes it for
  // the script.
  for (const char* path :
       {"/documents/50%", "/index.html?q=100%#f%", "/%zz", "/a%00b", "/%2e%2e/%2e%2e/etc/passwd", "/a//b///c?x=1"}) {
    EXPECT_EQ(
        page_eval(main,
                  "try { const r = await fetch(" + nlohmann::json(path).dump() +
                      "); return r.status + ' ' + r.headers.get('content-type'); } catch (e) { return String(e); }"),
        R"("200 text/html")")
        << path;
  }
}

TEST_F(ShellIt, APageOfAnotherOriginMayCallNothing) {
  WebKitWebView* widget = app_->window("ambient-widget")->web_view();
  // The HTML is given directly and the address merely names its origin, so nothing is fetched from
  // the network.
  webkit_web_view_load_html(widget, "<p>ailleurs</p>", "http://example.invalid/");
  // The address is checked as well, because the view may not count as loading yet right after the
  // request.
  ASSERT_TRUE(pump_until([&] {
    return !webkit_web_view_is_loading(widget) &&
           std::string(webkit_web_view_get_uri(widget)) == "http://example.invalid/";
  }));
  // The bridge object exists in this page too, so the refusal arrives as a rejected call and not
  // as a missing function.
  EXPECT_EQ(page_eval(widget, R"(try { await window.__ORVANE__.invoke("echo_later", {}); return "answered"; }
                                 catch (e) { return e; })"),
            R"("Command echo_later refused: only pages of orvane://localhost may call commands")");
  // The widget gets its own page back, which later tests rely on.
  webkit_web_view_load_uri(widget, "orvane://localhost/index.html?view=ambient-widget");
  ASSERT_TRUE(pump_until([&] { return !webkit_web_view_is_loading(widget); }));
}

TEST_F(ShellIt, WindowSizesAndPositionsLackingAMemberAreRefused) {
  plugins::WindowModule module;
  module.setup(*app_);
  int width = 0, height = 0;
  gtk_window_get_size(app_->window("overlay")->gtk_window(), &width, &height);
  // Each value has one of the two members, and the answer must name both that are required.
  for (const auto& [command, value, expected] :
       {std::tuple{"set_size", R"({"Logical": {"width": 400}})", R"("width", "height")"},
        {"set_size", R"({"Physical": {"height": 90}})", R"("width", "height")"},
        {"set_position", R"({"Logical": {"x": 10}})", R"("x", "y")"}}) {
    const auto answer = testing::call([&](dispatch::CommandCall& c) { return module.handle(command, c); },
                                      app_->handle(), std::string("plugin:window|") + command,
                                      std::string(R"({"label": "overlay", "value": )") + value + "}");
    EXPECT_EQ(testing::text(answer),
              "reject " + nlohmann::json("invalid args `value` for command `" + std::string(command) +
                                         R"(`: expected {"Logical" | "Physical": {)" + expected + "}}")
                              .dump());
  }
  int after_width = 0, after_height = 0;
  gtk_window_get_size(app_->window("overlay")->gtk_window(), &after_width, &after_height);
  // Neither refused set_size may have applied the one member it did carry.
  EXPECT_EQ(std::pair(after_width, after_height), std::pair(width, height));
}

}  // namespace
}  // namespace vantrel_orvane_lib::shell

namespace vantrel_orvane_lib::shell {
namespace {

// What getUserMedia gives the page: "granted" or the error's name.
constexpr const char* kAskMedia = R"(
  if (!navigator.mediaDevices) return "no mediaDevices";
  try {
    const stream = await navigator.mediaDevices.getUserMedia(constraints);
    stream.getTracks().forEach((t) => t.stop());
    return "granted";
  } catch (e) { return e.name; })";

std::string ask_media(WebKitWebView* view, const char* constraints) {
  // The constraints are JavaScript source, placed ahead as the constant that kAskMedia reads.
  return page_eval(view, std::string("const constraints = ") + constraints + ";" + kAskMedia);
}

TEST_F(ShellIt, OurPagesMayRecordTheMicrophoneButNotFilmAndOtherPagesNothing) {
  // The shown window: the engine holds back a hidden page's requests.
  WebKitWebView* main = app_->window("main")->web_view();
  // Copied, because the view's own string does not outlast the load below, and the address is
  // needed at the end to come back.
  const std::string own = webkit_web_view_get_uri(main);
  // The engine's stand-in devices: the answers then depend on the permission alone.
  webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(main), TRUE);

  EXPECT_EQ(ask_media(main, "{audio: true}"), R"("granted")");
  EXPECT_EQ(ask_media(main, "{video: true}"), R"("NotAllowedError")");

  // An https address on purpose: in an insecure page navigator.mediaDevices is absent, and the
  // script would answer "no mediaDevices" without ever asking for permission.
  webkit_web_view_load_html(main, "<p>ailleurs</p>", "https://example.invalid/");
  ASSERT_TRUE(pump_until([&] {
    return !webkit_web_view_is_loading(main) &&
           std::string(webkit_web_view_get_uri(main)) == "https://example.invalid/";
  }));
  EXPECT_EQ(ask_media(main, "{audio: true}"), R"("NotAllowedError")");
  // Main returns to its own page, and the real devices are switched back on, since view and
  // settings are shared with the other tests.
  webkit_web_view_load_uri(main, own.c_str());
  ASSERT_TRUE(pump_until([&] { return !webkit_web_view_is_loading(main); }));
  webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(main), FALSE);
}

TEST_F(ShellIt, ALoadAfterTheFirstIsReportedWithTheWindowsLabel) {
  // The list is shared by the suite, and pages loaded by earlier tests have left their labels in
  // it.
  reloaded_.clear();
  WebKitWebView* overlay = app_->window("overlay")->web_view();
  webkit_web_view_reload(overlay);
  // The report may come before the load is over, so both are awaited and the next test finds a
  // finished page.
  ASSERT_TRUE(pump_until([&] { return !reloaded_.empty() && !webkit_web_view_is_loading(overlay); }));
  // Exactly one entry: a single reload is reported once, and for no other window.
  EXPECT_EQ(reloaded_, std::vector<std::string>{"overlay"});
}

}  // namespace
}  // namespace vantrel_orvane_lib::shell
