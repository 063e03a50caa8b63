/*
 * Owns, serves, saves and restores the X CLIPBOARD selection through one hidden window and one
 * thread. Public methods go through `call` or `post`, which queue a task; `loop` runs the tasks,
 * then the due restore, then the events, and sleeps in poll. Tasks that need an answer from the
 * server or another client sit in `wait_until`, which keeps serving other clients meanwhile.
 * Callers and thread share the fields under `mutex_`, with `changed_` announcing news; the
 * connection, the content and the transfers belong to the thread alone while it runs. The thread
 * starts at the first call that needs it, and again after a lost connection.
 */
#include "platform/linux/x11_clipboard.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "core/log.hpp"

namespace vantrel_orvane_lib::platform::linux_impl {

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

constexpr std::string_view kLogTarget = "vantrel_orvane_lib::clipboard";

constexpr std::string_view kNoDisplay = "impossible d’ouvrir l’affichage X";
constexpr std::string_view kConnectionLost = "la connexion au serveur X est perdue";
constexpr std::string_view kNoServerTime = "le serveur X n’a pas donné l’heure";
constexpr std::string_view kOwnershipRefused = "le serveur X a refusé la propriété du presse-papiers";
constexpr std::string_view kClearRefused = "le serveur X a refusé de vider le presse-papiers";
constexpr std::string_view kManagerRefused = "le gestionnaire de presse-papiers a refusé la copie";
constexpr std::string_view kManagerSilent = "le gestionnaire de presse-papiers n’a pas répondu à temps";
constexpr std::string_view kOwnerSilent = "le propriétaire du presse-papiers ne répond pas";

// Larger contents go out in pieces (INCR), whatever the server would accept in one request.
constexpr std::size_t kChunk = std::size_t{256} * 1024;
// An incremental reader that stops taking pieces is dropped after this.
constexpr auto kTransferStall = std::chrono::seconds(5);
// Readers that never go quiet do not hold a restore back longer than this.
constexpr auto kRestoreCap = std::chrono::seconds(3);
// Beyond this the oldest requests are forgotten, and `wait_for_receipt` can no longer find them.
constexpr std::size_t kKeptRequests = 256;
// The most a target list or a MULTIPLE request may take.
constexpr std::size_t kListBytes = std::size_t{64} * 1024;
// Properties are read in slices of this many 32-bit units.
constexpr std::uint32_t kReadSlice = 1u << 18;

// Makes the content of the STRING target, which is Latin-1. "é" (C3 A9) gives (3 << 6) | 0x29 =
// 0xE9, one byte; "€" takes three bytes in UTF-8 and becomes a single "?".
std::string latin1_of_utf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::uint32_t code = byte;
    std::size_t length = 1;
    if (byte >= 0xF0) {
      length = 4;
    } else if (byte >= 0xE0) {
      length = 3;
    } else if (byte >= 0xC0) {
      length = 2;
      // A lead byte cut off at the end of the text has no second byte to read; `code` then stays
      // the lead byte itself.
      if (i + 1 < text.size()) code = ((byte & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
    }
    // The length test is needed because `code` is not decoded for longer sequences: it still holds
    // the lead byte, which is below 0x100.
    out += code < 0x100 && (length == 1 || length == 2) ? static_cast<char>(code) : '?';
    i += length;
  }
  return out;
}

// Filled by position from the `names` list in `open_connection`; a new atom must be added at the
// same place in both, and in the initializer there.
struct Atoms {
  xcb_atom_t clipboard, targets, timestamp, multiple, incr, atom_pair, integer, atom, save_targets, manager, delete_,
      insert_selection, insert_property, property, clock;
  xcb_atom_t utf8, plain_utf8, string;
};

// One format of the content we offer. The bytes are shared, so a transfer under way can outlive a
// change of content.
struct Item {
  xcb_atom_t atom;
  std::string target;
  std::shared_ptr<const Bytes> data;
  xcb_atom_t type;        // of the property that carries it
  std::string type_name;  // empty: the target's name
};

// An incremental transfer of one item to one requestor.
struct Outgoing {
  // Holds its own reference: the pieces stay consistent even when `content_` is replaced or
  // cleared halfway.
  std::shared_ptr<const Bytes> data;
  xcb_atom_t type;
  xcb_atom_t target;
  // Bytes already written. When it equals the size, the next piece is empty, which tells the
  // reader that the transfer is over.
  std::size_t offset = 0;
  // When the last piece was written; `expire_transfers` measures the stall from here.
  Clock::time_point last;
};

// What a property held. `exists` separates a missing property from an empty one, a difference that
// ends an incremental read in `convert`.
struct Converted {
  xcb_atom_t type = XCB_ATOM_NONE;
  std::uint8_t format = 0;
  Bytes data;
  bool exists = false;
};

class X11Clipboard final : public Clipboard {
 public:
  explicit X11Clipboard(std::string display_name) : display_name_(std::move(display_name)) {}

  ~X11Clipboard() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    // The thread may be asleep in poll with no timeout; without the wake-up the join could wait
    // for ever.
    wake();
    if (thread_.joinable()) thread_.join();
    // After the join, since the thread uses the connection and the descriptor until it ends.
    close_connection();
  }

  Result<ClipboardSnapshot> save(const SaveLimits& limits) override {
    return call<ClipboardSnapshot>([this, limits] { return save_on_thread(limits); });
  }

  Result<void> set_text(std::string_view text) override {
    std::string copy(text);
    auto done = call<bool>([this, copy = std::move(copy)]() -> Result<bool> {
      // The same UTF-8 bytes serve two targets through one shared buffer; STRING gets its own
      // Latin-1 version.
      std::vector<Item> items;
      auto utf8 = std::make_shared<const Bytes>(copy.begin(), copy.end());
      items.push_back({atoms_.plain_utf8, "text/plain;charset=utf-8", utf8, atoms_.plain_utf8, {}});
      items.push_back({atoms_.utf8, "UTF8_STRING", utf8, atoms_.utf8, {}});
      const std::string latin1 = latin1_of_utf8(copy);
      items.push_back(
          {atoms_.string, "STRING", std::make_shared<const Bytes>(latin1.begin(), latin1.end()), atoms_.string, {}});
      if (auto owned = own(std::move(items)); !owned) return owned.error();
      return true;
    });
    if (!done) return done.error();
    return {};
  }

  std::uint64_t last_request() override {
    std::lock_guard lock(mutex_);
    return serial_;
  }

  Receipt wait_for_receipt(std::uint64_t after, milliseconds timeout) override {
    std::unique_lock lock(mutex_);
    std::optional<ClipboardRequest> found;
    // Looks through the requests before the ownership, so a paste followed at once by another
    // program's copy still counts as received. A read by the clipboard manager does not count, nor
    // does a request for the target list.
    const auto seen = [&] {
      for (const auto& request : requests_) {
        if (request.serial > after && request.text_target && !request.from_manager) {
          found = request;
          return true;
        }
      }
      return !owned_;
    };
    // The predicate is also tested on entry, so a request already recorded, or a clipboard already
    // lost, returns without waiting. Pass an earlier `last_request()` as `after` to leave out
    // older readers.
    changed_.wait_for(lock, timeout, seen);
    if (found) return {ReceiptOutcome::Received, found};
    return {owned_ ? ReceiptOutcome::TimedOut : ReceiptOutcome::Lost, std::nullopt};
  }

  bool owns_clipboard() override {
    std::lock_guard lock(mutex_);
    return owned_;
  }

  void restore_when_quiet(ClipboardSnapshot snapshot, milliseconds settle) override {
    {
      std::lock_guard lock(mutex_);
      if (!running_) return;  // never touched the clipboard, or lost the display
      // Set before the task is queued, so a `call` made right after this one already waits for the
      // restore.
      restore_pending_ = true;
    }
    const bool posted = post([this, snapshot = std::move(snapshot), settle]() mutable {
      const auto now = Clock::now();
      // Replaces any restore still waiting. With a settle of 200 ms the cap falls 3.2 s from now,
      // however busy the readers are.
      restore_ = PendingRestore{std::move(snapshot), settle, now, now + settle + kRestoreCap};
    });
    if (!posted) {
      std::lock_guard lock(mutex_);
      // The task was refused, so nobody else would clear the flag and `wait_restored` would run to
      // its timeout.
      restore_pending_ = false;
    }
  }

  Result<void> put_back(ClipboardSnapshot snapshot) override {
    auto done = call<bool>([this, snapshot = std::move(snapshot)]() mutable -> Result<bool> {
      // An empty snapshot empties the clipboard here, while the delayed restore leaves the current
      // content alone in that case.
      auto put = snapshot.items.empty() ? disown() : own_snapshot(std::move(snapshot));
      if (!put) return put.error();
      return true;
    });
    if (!done) return done.error();
    return {};
  }

  bool wait_restored(milliseconds timeout) override {
    std::unique_lock lock(mutex_);
    // Also ends when the thread stops, since `loop` clears the flag on its way out.
    return changed_.wait_for(lock, timeout, [this] { return !restore_pending_; });
  }

  Result<HandOver> hand_over_to_manager(milliseconds bound) override {
    {
      std::lock_guard lock(mutex_);
      // Without a running thread we own nothing, and opening a connection just to find that out is
      // avoided.
      if (!running_) return HandOver::NotOwner;
    }
    // Fixed before `call`, so the time spent waiting for a pending restore counts against the
    // bound.
    const auto deadline = Clock::now() + bound;
    return call<HandOver>([this, deadline] { return hand_over_on_thread(deadline); }, deadline);
  }

 private:
  struct PendingRestore {
    ClipboardSnapshot snapshot;
    milliseconds settle;
    Clock::time_point scheduled;
    Clock::time_point cap;
  };

  // --- calls from other threads ---

  Result<void> start() {
    // One caller at a time connects; the others find the thread running.
    std::lock_guard starting(start_mutex_);
    {
      std::lock_guard lock(mutex_);
      if (running_) return {};
    }
    if (thread_.joinable()) {
      // The previous connection broke; start afresh.
      thread_.join();
      close_connection();
    }
    if (auto opened = open_connection(); !opened) return opened;
    std::lock_guard lock(mutex_);
    // Set under the same lock that the new thread takes first, so `post` accepts tasks as soon as
    // `start` returns.
    running_ = true;
    thread_ = std::thread([this] { loop(); });
    return {};
  }

  void wake() {
    if (wake_fd_ < 0) return;
    const std::uint64_t one = 1;
    if (::write(wake_fd_, &one, sizeof one) < 0) {
      // A saturated counter still wakes the thread.
    }
  }

  // False when the thread has ended (its connection broke): the task will never run.
  bool post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      // `loop` clears `running_` and takes the remaining tasks under this same lock, so an
      // accepted task is run and its caller gets an answer.
      if (!running_) return false;
      tasks_.push_back(std::move(task));
    }
    wake();
    return true;
  }

  // Runs `work` on the clipboard's thread once a pending restore is done, and waits for it.
  template <class T>
  Result<T> call(std::function<Result<T>()> work, std::optional<Clock::time_point> deadline = std::nullopt) {
    // Must not be reached from the clipboard's own thread: it would wait for a task that this very
    // thread has to run.
    if (auto started = start(); !started) return started.error();
    const auto restore_bound = std::chrono::duration_cast<milliseconds>(kRestoreCap) + milliseconds(500);
    // The result is ignored: after 3.5 s, or at the caller's deadline, the work is queued even if
    // the restore is still pending.
    wait_restored(deadline ? std::chrono::duration_cast<milliseconds>(*deadline - Clock::now()) : restore_bound);
    // Shared because std::function needs a copyable callable, and because the task may still set
    // the value after a caller with a deadline has left.
    auto promise = std::make_shared<std::promise<Result<T>>>();
    auto answer = promise->get_future();
    if (!post([promise, work = std::move(work)] { promise->set_value(work()); })) {
      return Error{std::string(kConnectionLost)};
    }
    if (deadline) {
      // The thread bounds its own waits; this only guards against a dead thread.
      if (answer.wait_until(*deadline + std::chrono::seconds(1)) != std::future_status::ready) {
        return Error{std::string(kManagerSilent)};
      }
    }
    return answer.get();
  }

  // --- the clipboard's thread ---

  Result<void> open_connection() {
    int screen_number = 0;
    // A null name makes xcb use the DISPLAY variable.
    const char* name = display_name_.empty() ? nullptr : display_name_.c_str();
    xcb_connection_t* c = xcb_connect(name, &screen_number);
    // A server busy with other clients may turn a connection away for a moment.
    for (int attempt = 0; attempt < 10 && xcb_connection_has_error(c) == XCB_CONN_ERROR; ++attempt) {
      xcb_disconnect(c);
      std::this_thread::sleep_for(milliseconds(20));
      c = xcb_connect(name, &screen_number);
    }
    if (xcb_connection_has_error(c)) {
      // xcb returns an object even for a failed connection, and it has to be released all the
      // same.
      xcb_disconnect(c);
      return Error{std::string(kNoDisplay)};
    }
    c_ = c;
    const xcb_setup_t* setup = xcb_get_setup(c_);
    // The server gives each client its own high bits in resource ids. With an id mask of
    // 0x001FFFFF this keeps 0xFFE00000, and `record` compares windows by those bits.
    client_mask_ = ~setup->resource_id_mask;
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
    window_ = xcb_generate_id(c_);
    // `server_time` and the incremental reads in `convert` both depend on property events of this
    // window.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screens.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const char* names[] = {"CLIPBOARD",
                           "TARGETS",
                           "TIMESTAMP",
                           "MULTIPLE",
                           "INCR",
                           "ATOM_PAIR",
                           "INTEGER",
                           "ATOM",
                           "SAVE_TARGETS",
                           "CLIPBOARD_MANAGER",
                           "DELETE",
                           "INSERT_SELECTION",
                           "INSERT_PROPERTY",
                           "ORVANE_CLIPBOARD",
                           "ORVANE_CLOCK",
                           "UTF8_STRING",
                           "text/plain;charset=utf-8",
                           "STRING"};
    std::vector<xcb_atom_t> atoms = intern(std::vector<std::string>(std::begin(names), std::end(names)));
    // `intern` leaves out failed names, which would shift every later atom to the wrong field.
    if (atoms.size() != std::size(names)) {
      close_connection();
      return Error{std::string(kNoDisplay)};
    }
    atoms_ = Atoms{atoms[0], atoms[1],  atoms[2],  atoms[3],  atoms[4],  atoms[5],  atoms[6],  atoms[7],  atoms[8],
                   atoms[9], atoms[10], atoms[11], atoms[12], atoms[13], atoms[14], atoms[15], atoms[16], atoms[17]};
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    xcb_flush(c_);
    return {};
  }

  // Runs while no clipboard thread is active: before its start or after its join. It can be called
  // twice, as the handles are reset. The server drops our window and ownership along with the
  // connection.
  void close_connection() {
    if (c_) xcb_disconnect(c_);
    c_ = nullptr;
    if (wake_fd_ >= 0) ::close(wake_fd_);
    wake_fd_ = -1;
    own_ = false;
    content_.clear();
    outgoing_.clear();
    restore_.reset();
  }

  std::vector<xcb_atom_t> intern(const std::vector<std::string>& names) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    // All the requests go out before the first reply is read, so the whole list costs about one
    // round trip.
    for (const auto& name : names) {
      cookies.push_back(xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.data()));
    }
    std::vector<xcb_atom_t> atoms;
    for (auto cookie : cookies) {
      if (auto* reply = xcb_intern_atom_reply(c_, cookie, nullptr)) {
        // A failed name adds nothing, so the result may be shorter than `names`; callers compare
        // the sizes before using positions.
        atoms.push_back(reply->atom);
        std::free(reply);
      }
    }
    return atoms;
  }

  void loop() {
    while (true) {
      std::deque<std::function<void()>> tasks;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        // Taken out under the lock but run without it, because the tasks lock `mutex_` themselves.
        tasks.swap(tasks_);
      }
      for (auto& task : tasks) task();
      check_restore();
      expire_transfers();
      // Stays after the tasks and the restore: waiting for a reply can move events into xcb's own
      // queue, where poll on the socket would not see them.
      pump();
      if (xcb_connection_has_error(c_)) {
        log::warn(kLogTarget, kConnectionLost);
        break;
      }
      std::array<pollfd, 2> fds{pollfd{xcb_get_file_descriptor(c_), POLLIN, 0}, pollfd{wake_fd_, POLLIN, 0}};
      // An interrupted poll just starts another round; `revents` was set to zero above, so nothing
      // is read by mistake.
      if (::poll(fds.data(), fds.size(), next_timeout()) < 0 && errno != EINTR) break;
      if (fds[1].revents & POLLIN) {
        std::uint64_t count = 0;
        if (::read(wake_fd_, &count, sizeof count) < 0) {
          // Another wake-up was already taken.
        }
      }
    }
    std::deque<std::function<void()>> left;
    {
      std::lock_guard lock(mutex_);
      // From here `post` refuses tasks and `start` knows it must connect anew. Clearing the other
      // flags frees those waiting for a receipt or a restore.
      running_ = false;
      owned_ = false;
      restore_pending_ = false;
      left.swap(tasks_);
    }
    changed_.notify_all();
    // Calls still waiting get their answer from a thread that no longer has a connection.
    own_ = false;
    // Run rather than dropped, because a caller without a deadline is blocked until its promise is
    // set.
    for (auto& task : left) task();
  }

  int next_timeout() const {
    std::optional<Clock::time_point> next;
    if (restore_) {
      // Once due, only a running transfer holds the restore back, until the cap.
      const auto due = restore_due();
      // A due time already past would give a timeout of zero and make the loop spin while a
      // transfer runs; it then sleeps until the cap. The end of the transfer is an X event and
      // wakes the poll anyway.
      next = outgoing_.empty() || due > Clock::now() ? std::min(due, restore_->cap) : restore_->cap;
    }
    for (const auto& [key, transfer] : outgoing_) {
      const auto stall = transfer.last + kTransferStall;
      if (!next || stall < *next) next = stall;
    }
    if (!next) return -1;
    const auto left = std::chrono::duration_cast<milliseconds>(*next - Clock::now()).count();
    // The cast cuts off fractions, so one is added: 40.6 ms left becomes 41, not a wake-up just
    // too early. A minute at most keeps the value within an int.
    return static_cast<int>(std::clamp<long long>(left + 1, 0, 60'000));
  }

  // Handles every event that has arrived.
  void pump() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      handle(event);
      std::free(event);
    }
    xcb_flush(c_);
  }

  // Serves requests until `done` or the deadline; false at the deadline or on a broken connection.
  bool wait_until(const std::function<bool()>& done, Clock::time_point deadline) {
    while (true) {
      // Events are handled before the test, so one already queued counts. Handling may also serve
      // requests or lose the ownership, so a task must not assume `own_` and `content_` are
      // unchanged after a wait.
      pump();
      if (done()) return true;
      if (xcb_connection_has_error(c_)) return false;
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
      // Watches the X socket alone: tasks queued meanwhile wait until the current one returns.
      if (::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 1000))) < 0 && errno != EINTR) return false;
    }
  }

  void handle(xcb_generic_event_t* event) {
    // The top bit marks events sent by another client, as selection answers are. Masking it turns
    // 0x9F into 31, XCB_SELECTION_NOTIFY.
    switch (event->response_type & 0x7F) {
      case XCB_SELECTION_REQUEST: serve(*reinterpret_cast<xcb_selection_request_event_t*>(event)); break;
      case XCB_SELECTION_CLEAR: {
        const auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(event);
        if (clear->selection == atoms_.clipboard && clear->owner == window_) lose();
        break;
      }
      case XCB_SELECTION_NOTIFY: {
        const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        if (notify->requestor == window_) notify_ = *notify;
        break;
      }
      case XCB_PROPERTY_NOTIFY: {
        const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
        // Changes to our own window are kept for `server_time` and `convert`. On another window, a
        // deletion means the reader has taken a piece and wants the next.
        if (change->window == window_) {
          own_properties_.push_back(*change);
        } else if (change->state == XCB_PROPERTY_DELETE) {
          continue_transfer(change->window, change->atom);
        }
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        const xcb_window_t gone = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
        // No piece can be delivered any more, and there is no window left to stop watching.
        std::erase_if(outgoing_, [gone](const auto& entry) { return entry.first.first == gone; });
        break;
      }
      default: break;  // errors of requests to windows that went away, among others
    }
  }

  // Running transfers are left alone, since each holds its own data. The notification lets
  // `wait_for_receipt` return Lost without using up its timeout.
  void lose() {
    own_ = false;
    content_.clear();
    {
      std::lock_guard lock(mutex_);
      owned_ = false;
    }
    changed_.notify_all();
  }

  // --- owning and serving ---

  std::optional<xcb_timestamp_t> server_time() {
    own_properties_.clear();
    // Appending nothing leaves the property as it is but still raises a PropertyNotify, which
    // carries the server's clock. Selection ownership should be claimed with such a time rather
    // than with CurrentTime.
    xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, atoms_.clock, XCB_ATOM_STRING, 8, 0, nullptr);
    std::optional<xcb_timestamp_t> time;
    wait_until(
        [&] {
          for (const auto& change : own_properties_) {
            if (change.atom == atoms_.clock) time = change.time;
          }
          return time.has_value();
        },
        Clock::now() + std::chrono::seconds(1));
    // Empty after a second without an answer, or when the connection broke.
    return time;
  }

  Result<void> own(std::vector<Item> items) {
    const auto time = server_time();
    if (!time) return Error{std::string(kNoServerTime)};
    xcb_set_selection_owner(c_, window_, atoms_.clipboard, *time);
    // Setting the owner has no reply, and the server ignores a claim with a stale time, so the
    // result has to be asked for.
    auto* reply = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atoms_.clipboard), nullptr);
    const bool ours = reply && reply->owner == window_;
    std::free(reply);
    if (!ours) {
      // Another client holds the selection now, so the old content must not be offered any longer.
      if (own_) lose();
      return Error{std::string(kOwnershipRefused)};
    }
    own_ = true;
    owned_since_ = *time;
    // No events are handled between the claim and this line, so a request made in that gap is
    // answered with the new content.
    content_ = std::move(items);
    {
      std::lock_guard lock(mutex_);
      owned_ = true;
    }
    return {};
  }

  const Item* find_item(xcb_atom_t target) const {
    for (const auto& item : content_) {
      if (item.atom == target) return &item;
    }
    return nullptr;
  }

  void serve(const xcb_selection_request_event_t& request) {
    // Old clients may leave the property out; the convention is then to use the target's name as
    // the property.
    const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    bool served = false;
    bool incremental = false;
    // Anything else falls through to the notify below with no property, which tells the requestor
    // it was refused.
    if (request.selection == atoms_.clipboard && own_ && request.owner == window_) {
      if (request.target == atoms_.multiple) {
        served = serve_multiple(request.requestor, property);
      } else {
        const auto outcome = put(request.requestor, property, request.target);
        served = outcome != Put::Refused;
        incremental = outcome == Put::Incremental;
      }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = served ? property : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    // Sent after the property is written, as the requestor reads it on this event.
    xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c_);
    // Refused requests count as activity too, and push a pending restore back.
    last_activity_ = Clock::now();
    // The other two cases are recorded elsewhere: MULTIPLE for each of its targets, an incremental
    // transfer once its last piece has been taken.
    if (served && !incremental && request.target != atoms_.multiple) record(request.requestor, request.target);
  }

  enum class Put { Refused, Whole, Incremental };

  // Writes the content for `target` into the requestor's property.
  Put put(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target, bool may_be_incremental = true) {
    if (target == atoms_.targets) {
      // These three are answered by the code itself; the rest of the list follows the order of
      // `content_`.
      std::vector<xcb_atom_t> list{atoms_.targets, atoms_.timestamp, atoms_.multiple};
      for (const auto& item : content_) list.push_back(item.atom);
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_.atom, 32,
                          static_cast<std::uint32_t>(list.size()), list.data());
      return Put::Whole;
    }
    if (target == atoms_.timestamp) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_.integer, 32, 1, &owned_since_);
      return Put::Whole;
    }
    const Item* item = find_item(target);
    if (!item) return Put::Refused;
    if (item->data->size() <= kChunk) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, item->type, 8,
                          static_cast<std::uint32_t>(item->data->size()), item->data->data());
      return Put::Whole;
    }
    if (!may_be_incremental) return Put::Refused;
    // Its deletions pace the pieces; its destruction ends the transfer.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Selected before the INCR marker is written; otherwise the reader could delete it unseen and
    // the transfer would not begin.
    xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &events);
    // The marker carries the size, which has to fit in the 32-bit value. The data follows piece by
    // piece.
    const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(item->data->size(), UINT32_MAX));
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_.incr, 32, 1, &size);
    // A second request with the same window and property replaces the first transfer.
    outgoing_[{requestor, property}] = Outgoing{item->data, item->type, item->atom, 0, Clock::now()};
    return Put::Incremental;
  }

  bool serve_multiple(xcb_window_t requestor, xcb_atom_t property) {
    auto pairs = read_property(requestor, property, false, kListBytes);
    // The list is made of pairs of a target and a property, 4 bytes each, so its size must be a
    // multiple of 8.
    if (!pairs.exists || pairs.format != 32 || pairs.data.size() % 8 != 0) return false;
    std::vector<xcb_atom_t> list(pairs.data.size() / 4);
    std::memcpy(list.data(), pairs.data.data(), pairs.data.size());
    for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
      if (put(requestor, list[i + 1], list[i], false) == Put::Refused) {
        // Marks this one pair as refused while the others stand. For UTF8_STRING, A, image, B with
        // too large an image, B becomes None in the list written back.
        list[i + 1] = XCB_ATOM_NONE;
      } else {
        record(requestor, list[i]);
      }
    }
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_.atom_pair, 32,
                        static_cast<std::uint32_t>(list.size()), list.data());
    return true;
  }

  void continue_transfer(xcb_window_t requestor, xcb_atom_t property) {
    const auto it = outgoing_.find({requestor, property});
    if (it == outgoing_.end()) return;
    auto& transfer = it->second;
    const std::size_t left = transfer.data->size() - transfer.offset;
    // An item of 600 KiB goes out as 256, 256 and 88 KiB, then an empty piece. Each is written
    // when the reader deletes the one before.
    const std::size_t piece = std::min(left, kChunk);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, transfer.type, 8,
                        static_cast<std::uint32_t>(piece), transfer.data->data() + transfer.offset);
    transfer.offset += piece;
    transfer.last = last_activity_ = Clock::now();
    if (piece == 0) {
      // Copied first, since the erase makes `transfer` invalid. The erase also has to precede
      // `stop_watching`, which looks for transfers left to the same window.
      const xcb_atom_t target = transfer.target;
      outgoing_.erase(it);
      stop_watching(requestor);
      record(requestor, target);
    }
    xcb_flush(c_);
  }

  void stop_watching(xcb_window_t requestor) {
    // The event mask covers the whole window, so it stays while another property of that window is
    // still being sent.
    for (const auto& [key, transfer] : outgoing_) {
      if (key.first == requestor) return;
    }
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &none);
  }

  void expire_transfers() {
    const auto now = Clock::now();
    for (auto it = outgoing_.begin(); it != outgoing_.end();) {
      if (now - it->second.last < kTransferStall) {
        ++it;
        continue;
      }
      const xcb_window_t requestor = it->first.first;
      // Nothing is recorded: a reader that gave up halfway has not received the content.
      it = outgoing_.erase(it);
      stop_watching(requestor);
    }
  }

  // A request served in full, for the receipt.
  void record(xcb_window_t requestor, xcb_atom_t target) {
    bool from_manager = false;
    if (auto* reply = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atoms_.manager), nullptr)) {
      // The manager may ask from a different window than the one owning its selection, so the
      // client bits are compared. With the mask 0xFFE00000, 0x02400001 and 0x02400007 are the same
      // client.
      from_manager = reply->owner != XCB_WINDOW_NONE && (reply->owner & client_mask_) == (requestor & client_mask_);
      std::free(reply);
    }
    std::string name;
    if (const Item* item = find_item(target)) {
      name = item->target;
    } else if (target == atoms_.targets) {
      name = "TARGETS";
    } else if (target == atoms_.timestamp) {
      name = "TIMESTAMP";
    } else {
      // Reached when the content changed before a transfer ended. `atom_names` returns one entry
      // for each atom, so `front` exists, though it may be empty.
      name = atom_names({target}).front();
    }
    const bool text = target == atoms_.utf8 || target == atoms_.plain_utf8 || target == atoms_.string;
    {
      std::lock_guard lock(mutex_);
      // Raised before use, so the first request gets 1 and an `after` of 0 covers all of those
      // kept.
      ++serial_;
      requests_.push_back({serial_, std::move(name), text, from_manager});
      if (requests_.size() > kKeptRequests) requests_.pop_front();
    }
    changed_.notify_all();
  }

  // A fresh ownership with the saved items, so that watchers of the clipboard see the change.
  Result<void> own_snapshot(ClipboardSnapshot snapshot) {
    // Targets, then their types where they differ.
    std::vector<std::string> names;
    for (const auto& item : snapshot.items) names.push_back(item.target);
    // One list of twice the length saves a round trip: the type of item i stands at count + i.
    for (const auto& item : snapshot.items) names.push_back(item.type.empty() ? item.target : item.type);
    const auto atoms = intern(names);
    if (atoms.size() != names.size()) return Error{std::string(kConnectionLost)};
    const std::size_t count = snapshot.items.size();
    std::vector<Item> items;
    for (std::size_t i = 0; i < count; ++i) {
      auto& saved = snapshot.items[i];
      items.push_back(
          {atoms[i], saved.target, std::make_shared<const Bytes>(std::move(saved.data)), atoms[count + i], saved.type});
    }
    return own(std::move(items));
  }

  // Leaves the clipboard without owner, whoever has it now.
  Result<void> disown() {
    const auto time = server_time();
    if (!time) return Error{std::string(kNoServerTime)};
    xcb_set_selection_owner(c_, XCB_WINDOW_NONE, atoms_.clipboard, *time);
    // As in `own`, the change has no reply, so the owner is read back to see whether the clipboard
    // is really empty.
    auto* reply = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atoms_.clipboard), nullptr);
    const bool empty = reply && reply->owner == XCB_WINDOW_NONE;
    std::free(reply);
    if (own_) lose();
    if (!empty) return Error{std::string(kClearRefused)};
    return {};
  }

  // Counts from the later of the request and the last reader. Scheduled at 0 ms with a settle of
  // 300 ms and a read at 200 ms, it is due at 500 ms.
  Clock::time_point restore_due() const { return std::max(last_activity_, restore_->scheduled) + restore_->settle; }

  void check_restore() {
    if (!restore_) return;
    const auto now = Clock::now();
    // Before the cap, both the quiet time and the end of the transfers are required. At the cap
    // the restore goes ahead, and a transfer still running finishes from its own data.
    if (now < restore_->cap && (now < restore_due() || !outgoing_.empty())) return;
    PendingRestore restore = std::move(*restore_);
    restore_.reset();
    // If another program has taken the clipboard since, its content is newer and is left in place.
    if (own_ && !restore.snapshot.items.empty()) {
      if (auto owned = own_snapshot(std::move(restore.snapshot)); !owned) log::warn(kLogTarget, owned.error().text);
    }
    {
      std::lock_guard lock(mutex_);
      // Cleared whether the restore worked or not, so waiting calls go on either way.
      restore_pending_ = false;
    }
    changed_.notify_all();
  }

  // --- reading another owner's content ---

  std::vector<std::string> atom_names(const std::vector<xcb_atom_t>& atoms) {
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(atoms.size());
    for (auto atom : atoms) cookies.push_back(xcb_get_atom_name(c_, atom));
    std::vector<std::string> names;
    for (auto cookie : cookies) {
      std::string name;
      if (auto* reply = xcb_get_atom_name_reply(c_, cookie, nullptr)) {
        name.assign(xcb_get_atom_name_name(reply), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
        std::free(reply);
      }
      // A failed reply leaves an empty name in its place, so the positions still match `atoms`.
      names.push_back(std::move(name));
    }
    return names;
  }

  // Reads a whole property; `max_bytes` + 1 bytes at most (more means too large).
  Converted read_property(xcb_window_t window, xcb_atom_t property, bool remove, std::size_t max_bytes) {
    Converted out;
    std::uint32_t offset = 0;
    while (true) {
      auto* reply = xcb_get_property_reply(
          c_, xcb_get_property(c_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, kReadSlice), nullptr);
      if (!reply) break;
      if (reply->type == XCB_ATOM_NONE) {
        std::free(reply);
        break;
      }
      out.exists = true;
      out.type = reply->type;
      out.format = reply->format;
      const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply));
      const auto* value = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
      out.data.insert(out.data.end(), value, value + length);
      const std::uint32_t after = reply->bytes_after;
      std::free(reply);
      if (after == 0 || length == 0 || out.data.size() > max_bytes) break;
      // The server counts offsets in 32-bit units while `length` is in bytes: a full slice of 1
      // MiB moves the offset on by 262144.
      offset += static_cast<std::uint32_t>(length / 4);
    }
    // In an incremental transfer this deletion is what asks the owner for the next piece.
    if (remove) xcb_delete_property(c_, window, property);
    xcb_flush(c_);
    return out;
  }

  // Asks the owner for `target`; nothing when it refuses, stalls for `stall` (its answer or
  // any piece of it), runs past `end` or its content exceeds `max_bytes`.
  std::optional<Converted> convert(xcb_atom_t target, milliseconds stall, Clock::time_point end,
                                   std::size_t max_bytes) {
    // Worked out afresh for each wait, so a slow owner is accepted as long as it sends a piece
    // within each `stall`, up to `end`.
    const auto deadline = [&] { return std::min(Clock::now() + stall, end); };
    notify_.reset();
    // Whatever an earlier request left there must not be taken for this answer.
    xcb_delete_property(c_, window_, atoms_.property);
    xcb_convert_selection(c_, window_, atoms_.clipboard, target, atoms_.property, XCB_CURRENT_TIME);
    xcb_flush(c_);
    const bool answered = wait_until(
        [&] { return notify_ && notify_->selection == atoms_.clipboard && notify_->target == target; }, deadline());
    if (!answered || notify_->property == XCB_ATOM_NONE) return std::nullopt;
    // Changes seen so far (the INCR marker among them) are behind us.
    own_properties_.clear();
    // Cleared just before this read: its deletion starts an incremental owner, and a new value
    // seen from then on is a piece.
    auto first = read_property(window_, atoms_.property, true, max_bytes);
    if (!first.exists || first.data.size() > max_bytes) return std::nullopt;
    if (first.type != atoms_.incr) return first;
    Converted whole;
    while (true) {
      const bool piece_ready = wait_until(
          [&] {
            return std::any_of(own_properties_.begin(), own_properties_.end(), [&](const auto& change) {
              return change.atom == atoms_.property && change.state == XCB_PROPERTY_NEW_VALUE;
            });
          },
          deadline());
      if (!piece_ready) return std::nullopt;
      own_properties_.clear();
      auto piece = read_property(window_, atoms_.property, true, max_bytes - whole.data.size());
      // The property was already gone when read, so wait for the next change. An existing but
      // empty property is the end mark.
      if (!piece.exists) continue;
      if (piece.data.empty()) break;
      whole.exists = true;
      whole.type = piece.type;
      whole.format = piece.format;
      whole.data.insert(whole.data.end(), piece.data.begin(), piece.data.end());
      if (whole.data.size() > max_bytes) return std::nullopt;
    }
    return whole;
  }

  Result<ClipboardSnapshot> save_on_thread(const SaveLimits& limits) {
    ClipboardSnapshot snapshot;
    // Our own content is copied straight from memory: no conversion is needed, and the limits do
    // not apply.
    if (own_) {
      snapshot.had_owner = true;
      for (const auto& item : content_) snapshot.items.push_back({item.target, *item.data, item.type_name});
      return snapshot;
    }
    auto* reply = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atoms_.clipboard), nullptr);
    if (!reply) return Error{std::string(kConnectionLost)};
    const bool owned = reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    // Nobody owns the clipboard: the snapshot stays empty with `had_owner` unset, which is not an
    // error.
    if (!owned) return snapshot;
    snapshot.had_owner = true;
    const auto end = Clock::now() + limits.total;

    std::vector<xcb_atom_t> targets;
    if (auto list = convert(atoms_.targets, limits.per_target, end, kListBytes); list && list->format == 32) {
      targets.resize(list->data.size() / 4);
      std::memcpy(targets.data(), list->data.data(), targets.size() * 4);
    } else {
      // An owner that cannot list its targets may still give text.
      targets = {atoms_.utf8};
    }
    // Requests about the selection rather than content, some with side effects such as DELETE, so
    // they are not asked for. Duplicates go as well, to avoid fetching the same data twice.
    const xcb_atom_t meta[] = {atoms_.targets, atoms_.timestamp,        atoms_.multiple,        atoms_.save_targets,
                               atoms_.delete_, atoms_.insert_selection, atoms_.insert_property, XCB_ATOM_NONE};
    std::vector<xcb_atom_t> wanted;
    for (auto target : targets) {
      if (std::find(std::begin(meta), std::end(meta), target) != std::end(meta)) continue;
      if (std::find(wanted.begin(), wanted.end(), target) != wanted.end()) continue;
      wanted.push_back(target);
    }
    const auto names = atom_names(wanted);
    std::size_t total = 0;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (names[i].empty()) continue;
      std::optional<Converted> got;
      if (Clock::now() < end && total < limits.max_total_bytes) {
        // Each target gets what is left of the total. With a limit of 1000 bytes and 700 saved, an
        // item of 400 is skipped, but a later one of 200 still fits.
        got = convert(wanted[i], limits.per_target, end, limits.max_total_bytes - total);
      }
      // `put` writes items as 8-bit data, so content in another format could not be given back as
      // it was.
      if (!got || got->format != 8) {
        if (!got && Clock::now() >= end) log::debug(kLogTarget, kOwnerSilent);
        snapshot.skipped.push_back(names[i]);
        continue;
      }
      total += got->data.size();
      // Left empty when the type is the target itself, as `own_snapshot` expects.
      std::string type = got->type == wanted[i] ? std::string() : atom_names({got->type}).front();
      snapshot.items.push_back({names[i], std::move(got->data), std::move(type)});
    }
    return snapshot;
  }

  Result<HandOver> hand_over_on_thread(Clock::time_point deadline) {
    if (!own_) return HandOver::NotOwner;
    auto* reply = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atoms_.manager), nullptr);
    const bool running = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    if (!running) return HandOver::NoManager;
    std::vector<xcb_atom_t> targets;
    for (const auto& item : content_) targets.push_back(item.atom);
    // The manager reads this list to know which targets to save.
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atoms_.property, atoms_.atom, 32,
                        static_cast<std::uint32_t>(targets.size()), targets.data());
    // An earlier answer must not pass for the manager's; the lambda below also checks the
    // selection and the target.
    notify_.reset();
    xcb_convert_selection(c_, window_, atoms_.manager, atoms_.save_targets, atoms_.property, XCB_CURRENT_TIME);
    xcb_flush(c_);
    // The manager reads every target from us meanwhile; wait_until serves it.
    const bool answered = wait_until(
        [&] { return notify_ && notify_->selection == atoms_.manager && notify_->target == atoms_.save_targets; },
        deadline);
    if (!answered) return Error{std::string(kManagerSilent)};
    if (notify_->property == XCB_ATOM_NONE) return Error{std::string(kManagerRefused)};
    return HandOver::Saved;
  }

  const std::string display_name_;

  std::mutex start_mutex_;
  // Shared with the callers, under mutex_.
  std::mutex mutex_;
  // Signalled on a recorded request, a lost ownership, a finished restore and the end of the
  // thread.
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
  bool running_ = false;
  bool stopping_ = false;
  // Copy of `own_` for other threads. The clipboard's thread reads `own_` without a lock and
  // updates both.
  bool owned_ = false;
  bool restore_pending_ = false;
  std::uint64_t serial_ = 0;
  std::deque<ClipboardRequest> requests_;
  std::thread thread_;
  int wake_fd_ = -1;

  // The clipboard's thread only (and the connection set up before it starts).
  xcb_connection_t* c_ = nullptr;
  xcb_window_t window_ = 0;
  std::uint32_t client_mask_ = 0;
  Atoms atoms_{};
  bool own_ = false;
  xcb_timestamp_t owned_since_ = 0;
  std::vector<Item> content_;
  // Keyed by requestor and property, since one window may receive several items at once.
  std::map<std::pair<xcb_window_t, xcb_atom_t>, Outgoing> outgoing_;
  Clock::time_point last_activity_{};
  std::optional<PendingRestore> restore_;
  // The latest selection answer sent to our window; reset before each request so that a wait sees
  // a fresh one.
  std::optional<xcb_selection_notify_event_t> notify_;
  std::vector<xcb_property_notify_event_t> own_properties_;
};

}  // namespace

// Does not connect: a bad display name shows up as an error from the first call that needs the
// server.
std::shared_ptr<Clipboard> make_x11_clipboard(std::string display_name) {
  return std::make_shared<X11Clipboard>(std::move(display_name));
}

}  // namespace vantrel_orvane_lib::platform::linux_impl
