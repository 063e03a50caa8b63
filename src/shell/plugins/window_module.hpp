#pragma once

#include <map>
#include <string>

#include "shell/plugins/module.hpp"

namespace vantrel_orvane_lib::shell {
class Window;
}

namespace vantrel_orvane_lib::plugins {

// `window`: what the pages do with the application's windows (show, hide, focus, floating
// behaviour, size and position, monitor), on GTK. Each command acts on the window named by
// `label`, the calling window when there is none. Each window's page hears its own focus
// changes as the event "orvane://focus" (true when it gains the focus), and every page hears
// each window's frame as "orvane://frame" when it moves, resizes, shows or hides.
class WindowModule : public CommandTable {
 public:
  WindowModule();
  ~WindowModule() override;

  void setup(shell::Application& app) override;
  std::string page_script() const override;

  // From the focus hook, on the main thread.
  void focus_changed(void* gtk_window, bool focused);
  // From the frame hooks (configure, map, unmap, state), on the main thread.
  void frame_changed();

 private:
  shell::Window& target(const Args& args, const dispatch::CommandCall& call) const;
  void send_frames();

  shell::Application* app_ = nullptr;
  unsigned long focus_in_hook_ = 0;
  unsigned long focus_out_hook_ = 0;
  std::map<std::string, bool> focused_;  // last state sent, per label
  unsigned long frame_hooks_[4] = {};
  unsigned frame_idle_ = 0;
  std::map<std::string, std::string> frames_;  // last frame sent, per label
};

}  // namespace vantrel_orvane_lib::plugins
