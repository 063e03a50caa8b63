// The cost of saving the clipboard before a paste (bench/clipboard.sh runs it under Xvfb):
//   orvane_clipboard_bench N   xclip owns a short text, then a 5 MB image; each is saved N
//                              times; prints the median and the slowest save of each, and
//                              the image's median as a multiple of the text's
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/x11_clipboard.hpp"

namespace platform = vantrel_orvane_lib::platform;
using Clock = std::chrono::steady_clock;

namespace {

bool xclip_owns(const std::vector<std::uint8_t>& content, const char* target) {
  const std::string command = std::string("xclip -i -selection clipboard -t ") + target + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "w");
  if (!pipe) return false;
  const bool written = std::fwrite(content.data(), 1, content.size(), pipe) == content.size();
  return pclose(pipe) == 0 && written;
}

struct Figures {
  double median_ms;
  double slowest_ms;
};

// xclip's claim reaches the server after its parent has exited: wait for its content first.
bool wait_for_owner(platform::Clipboard& clipboard, const char* target, std::size_t size) {
  for (int i = 0; i < 250; ++i) {
    auto saved = clipboard.save();
    if (saved && saved.value().find(target) && saved.value().find(target)->data.size() == size) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

Figures measure(platform::Clipboard& clipboard, const char* target, std::size_t size, int rounds) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    auto saved = clipboard.save();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!saved || !saved.value().find(target) || saved.value().find(target)->data.size() != size) {
      std::fprintf(stderr, "save %d of %s came back incomplete\n", i, target);
      std::exit(1);
    }
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  auto clipboard = platform::linux_impl::make_x11_clipboard();

  const std::string text = "Compte rendu : patient vu ce jour, examen clinique sans particularité.";
  std::vector<std::uint8_t> image(5u << 20);
  std::mt19937 generator(7);
  for (auto& b : image) b = static_cast<std::uint8_t>(generator());

  struct Scenario {
    const char* name;
    const char* target;
    std::vector<std::uint8_t> content;
  };
  const Scenario scenarios[] = {
      {"text", "UTF8_STRING", std::vector<std::uint8_t>(text.begin(), text.end())},
      {"image 5 MB", "image/png", image},
  };
  std::vector<Figures> figures;
  for (const auto& s : scenarios) {
    if (!xclip_owns(s.content, s.target) || !wait_for_owner(*clipboard, s.target, s.content.size())) {
      std::fprintf(stderr, "xclip did not take the clipboard with %s\n", s.name);
      return 1;
    }
    figures.push_back(measure(*clipboard, s.target, s.content.size(), rounds));
    std::printf("save, %-10s median %8.2f ms  slowest %8.2f ms  (%d saves)\n", s.name, figures.back().median_ms,
                figures.back().slowest_ms, rounds);
  }
  std::printf("save, image / text     %8.1f x\n", figures[1].median_ms / figures[0].median_ms);
  return 0;
}
