#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace vantrel_orvane_lib {

// An unbounded first-in first-out channel between threads. Senders may be copied; the
// channel closes for the receiver when the last sender is gone, and sends fail once the
// receiver is gone.
template <class T>
class Channel {
  struct Shared {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    std::size_t senders = 0;
    bool receiver_alive = true;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) { attach(); }
    Sender(const Sender& other) : shared_(other.shared_) { attach(); }
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender other) noexcept {
      std::swap(shared_, other.shared_);
      return *this;
    }
    ~Sender() { detach(); }

    // false when the receiver is gone; the value is dropped.
    bool send(T value) const {
      {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->receiver_alive) return false;
        shared_->queue.push_back(std::move(value));
      }
      shared_->ready.notify_one();
      return true;
    }

   private:
    void attach() {
      if (!shared_) return;
      std::lock_guard lock(shared_->mutex);
      ++shared_->senders;
    }
    void detach() {
      if (!shared_) return;
      {
        std::lock_guard lock(shared_->mutex);
        --shared_->senders;
      }
      shared_->ready.notify_all();
    }
    std::shared_ptr<Shared> shared_;
  };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() {
      if (!shared_) return;
      std::lock_guard lock(shared_->mutex);
      shared_->receiver_alive = false;
      shared_->queue.clear();
    }

    // The next value, waiting at most `timeout`; nothing on timeout or when every sender is
    // gone and the queue is empty.
    template <class Duration>
    std::optional<T> receive_for(Duration timeout) {
      std::unique_lock lock(shared_->mutex);
      shared_->ready.wait_for(lock, timeout, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
      return pop(lock);
    }

    std::optional<T> try_receive() {
      std::unique_lock lock(shared_->mutex);
      return pop(lock);
    }

   private:
    std::optional<T> pop(std::unique_lock<std::mutex>&) {
      if (shared_->queue.empty()) return std::nullopt;
      T value = std::move(shared_->queue.front());
      shared_->queue.pop_front();
      return value;
    }
    std::shared_ptr<Shared> shared_;
  };

  static std::pair<Sender, Receiver> open() {
    auto shared = std::make_shared<Shared>();
    return {Sender(shared), Receiver(shared)};
  }
};

}  // namespace vantrel_orvane_lib
