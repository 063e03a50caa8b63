/*
 * Runs X11 clients whose event loop lives on a background thread. The base constructor connects
 * and makes a window, start launches the loop, and each round hands queued events to handle, then
 * calls tick, flushes and sleeps briefly. The manager builds on this as a small state machine: a
 * save request starts a chain of conversions, each answer triggers the next, and the requester is
 * told when the chain ends. From then on tick watches for the clipboard to lose its owner and
 * takes it over.
 */
#pragma once

// Small X clients of the tests, each on a thread of its own: the base of the clipboard tests'
// owners and readers, and a minimal clipboard manager (also run on its own as
// orvane-test-clipboard-manager, the manager of the desktop tests).

#include <poll.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace vantrel_orvane_lib::testing {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

inline xcb_connection_t* connect_to_display() {
  // Xvfb's listening queue is short: a connection right after others may be refused.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  // xcb_connect returns an object even on failure, so the error state is tested and the failed
  // object is released before the next try. After 50 tries, about a second of sleeping, the last
  // connection is returned whatever its state.
  for (int i = 0; i < 50 && xcb_connection_has_error(c); ++i) {
    std::this_thread::sleep_for(20ms);
    xcb_disconnect(c);
    c = xcb_connect(nullptr, nullptr);
  }
  return c;
}

// A small X client on a thread: it owns a selection and answers requests its own way.
class TestClient {
 public:
  TestClient() {
    c_ = connect_to_display();
    const xcb_setup_t* setup = xcb_get_setup(c_);
    window_ = xcb_generate_id(c_);
    // Makes the server report property changes on this window, which subclasses can follow in
    // handle.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The window is never mapped here; it exists to own selections and to receive converted data
    // as properties.
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, xcb_setup_roots_iterator(setup).data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    clipboard_ = atom("CLIPBOARD");
    targets_ = atom("TARGETS");
    atom_ = atom("ATOM");
    property_ = atom("TEST_PROPERTY");
  }
  virtual ~TestClient() {
    // The thread uses the connection, so it has to be joined before the disconnect.
    stop();
    xcb_disconnect(c_);
  }

  // Subclasses call this themselves once their members are ready: started from the base
  // constructor, the thread could reach handle before the derived object exists.
  void start() {
    thread_ = std::thread([this] {
      while (!stopping_) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
          handle(event);
          std::free(event);
        }
        tick();
        // Requests such as an answer wait in xcb's buffer until flushed; without this they could
        // sit there while the thread sleeps.
        xcb_flush(c_);
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        // The 20 ms limit keeps tick running without traffic, bounds how long stop waits, and
        // picks up events that xcb already queued while waiting for a reply, which the socket no
        // longer signals.
        poll(&fd, 1, 20);
      }
    });
  }
  // Can be called repeatedly, since a joined thread is no longer joinable. The flag is not reset,
  // so a stopped client cannot be started again.
  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }

  // Creates the atom if the server lacks it, and waits for the reply; a failed request gives
  // XCB_ATOM_NONE.
  xcb_atom_t atom(std::string_view name) {
    auto* reply = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return value;
  }

  // Returns once the server has made us the owner.
  void own(xcb_atom_t selection) {
    xcb_set_selection_owner(c_, window_, selection, XCB_CURRENT_TIME);
    // Setting an owner has no reply. The server handles a connection's requests in order, so the
    // reply to this query shows that the one before was processed; its content is not checked.
    std::free(xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr));
  }

  void answer(const xcb_selection_request_event_t& request, bool served) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    // A property of None tells the requester it was refused. When served, the data must already be
    // in the property, because the requester reads it on this event.
    notify.property = served ? request.property : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
  }

  // A property of our window, 4 MiB at most; deleted after when `remove`.
  Bytes read_property(xcb_atom_t property, bool remove) {
    // The length counts 4-byte units: 1u << 20 of them make 4 MiB. The server deletes the property
    // only if this read reached its end. A missing property gives an empty result, like an empty
    // one.
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, remove ? 1 : 0, window_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 20), nullptr);
    Bytes data;
    if (reply) {
      const auto* value = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
      data.assign(value, value + xcb_get_property_value_length(reply));
      std::free(reply);
    }
    return data;
  }

 protected:
  virtual void handle(xcb_generic_event_t* event) = 0;
  virtual void tick() {}

  xcb_connection_t* c_;
  xcb_window_t window_;
  xcb_atom_t clipboard_, targets_, atom_, property_;

 private:
  // Set by the thread that calls stop and read by the loop, hence atomic.
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// A minimal clipboard manager: on SAVE_TARGETS it copies every target of the clipboard's
// owner, and once that owner is gone it owns the clipboard with the copy.
class TestManager : public TestClient {
 public:
  TestManager() {
    manager_ = atom("CLIPBOARD_MANAGER");
    save_targets_ = atom("SAVE_TARGETS");
    // Ownership is settled before the loop starts, so a client that looks for a manager after
    // construction finds this one.
    own(manager_);
    start();
  }
  // Stops the thread while handle, tick and the members below still exist; the base destructor
  // would do it too late.
  ~TestManager() override { stop(); }

  bool saved() const { return saved_; }
  // Whether it owns the clipboard with its copy.
  bool adopted() const { return adopted_; }

 protected:
  void handle(xcb_generic_event_t* event) override {
    // The top bit marks events sent by another client, as a selection owner's answer is: 31 | 0x80
    // = 159 becomes 31, XCB_SELECTION_NOTIFY, again.
    const auto type = event->response_type & 0x7F;
    if (type == XCB_SELECTION_REQUEST) {
      const auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
      if (request.selection == manager_ && request.target == save_targets_) {
        // The request is kept unanswered until the copy is complete, so the requester knows to
        // stay alive and keep serving its data.
        pending_ = request;
        copy_.clear();
        xcb_convert_selection(c_, window_, clipboard_, targets_, property_, XCB_CURRENT_TIME);
      } else if (request.selection == clipboard_) {
        // TARGETS is served from the list of copied targets, any other target from its copied
        // bytes, and one that was not copied is refused.
        bool served = request.target == targets_;
        if (served) {
          std::vector<xcb_atom_t> list{targets_};
          for (const auto& [target, data] : copy_) list.push_back(target);
          xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, request.property, atom_, 32,
                              static_cast<std::uint32_t>(list.size()), list.data());
        } else if (auto it = copy_.find(request.target); it != copy_.end()) {
          xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, request.property, request.target, 8,
                              static_cast<std::uint32_t>(it->second.size()), it->second.data());
          served = true;
        }
        answer(request, served);
      } else {
        answer(request, false);
      }
    } else if (type == XCB_SELECTION_NOTIFY && pending_) {
      const auto& notify = *reinterpret_cast<xcb_selection_notify_event_t*>(event);
      const Bytes data = read_property(property_, true);
      if (notify.target == targets_) {
        // Each atom takes 4 bytes, so a 12-byte answer holds 3 targets. A refused TARGETS leaves
        // no data, and the save then ends with an empty copy.
        left_.resize(data.size() / 4);
        std::memcpy(left_.data(), data.data(), left_.size() * 4);
        // These three describe the selection or the way to ask for it; they are not content to
        // keep.
        std::erase_if(left_,
                      [&](xcb_atom_t a) { return a == targets_ || a == atom("TIMESTAMP") || a == atom("MULTIPLE"); });
      } else if (notify.property != XCB_ATOM_NONE) {
        copy_[notify.target] = data;
      }
      if (!left_.empty()) {
        // One conversion at a time, because they all arrive in the same property. With A and B
        // left, B is fetched first, then A, and the next answer finds the list empty and ends the
        // save.
        xcb_convert_selection(c_, window_, clipboard_, left_.back(), property_, XCB_CURRENT_TIME);
        left_.pop_back();
      } else {
        answer(*pending_, true);
        pending_.reset();
        saved_ = true;
      }
    }
  }

  void tick() override {
    // Before a save there is nothing to offer, and the clipboard is adopted once at most.
    if (!saved_ || adopted_) return;
    auto* reply = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr);
    // A failed query does not count as an orphaned clipboard, and neither does a new owner, whose
    // content is left in place.
    const bool orphaned = reply && reply->owner == XCB_WINDOW_NONE;
    std::free(reply);
    if (orphaned) {
      // Ownership comes before the flag, so a test that sees adopted() knows the server has
      // handled the request.
      own(clipboard_);
      adopted_ = true;
    }
  }

 private:
  xcb_atom_t manager_, save_targets_;
  // Set while a save is running; selection answers that arrive without it are ignored. This, left_
  // and copy_ are used by the client's thread alone and need no lock.
  std::optional<xcb_selection_request_event_t> pending_;
  std::vector<xcb_atom_t> left_;
  std::map<xcb_atom_t, Bytes> copy_;
  // Read by the test's thread while the client's thread sets them. Both flags go from false to
  // true and stay there.
  std::atomic<bool> saved_{false};
  std::atomic<bool> adopted_{false};
};

}  // namespace vantrel_orvane_lib::testing
