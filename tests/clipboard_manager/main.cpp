// orvane-test-clipboard-manager
//
// Owns CLIPBOARD_MANAGER until SIGTERM or SIGINT. On SAVE_TARGETS it copies every target of
// the clipboard's owner, and once that owner is gone it owns the clipboard with the copy. Every
// line on stdout is one JSON object: {"event":"ready"} once it owns CLIPBOARD_MANAGER,
// {"event":"saved"} after a save, {"event":"adopted"} once it serves the copy.
#include <signal.h>

#include <cstdio>
#include <ctime>

#include "support/x11_clients.hpp"

int main() {
  // Blocked before any thread starts, so that only the wait below takes them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  vantrel_orvane_lib::testing::TestManager manager;
  std::puts(R"({"event":"ready"})");
  std::fflush(stdout);
  bool saved = false, adopted = false;
  const timespec tick{0, 20'000'000};
  while (sigtimedwait(&stop, nullptr, &tick) < 0) {
    if (!saved && manager.saved()) {
      saved = true;
      std::puts(R"({"event":"saved"})");
    }
    if (!adopted && manager.adopted()) {
      adopted = true;
      std::puts(R"({"event":"adopted"})");
    }
    std::fflush(stdout);
  }
  return 0;
}
