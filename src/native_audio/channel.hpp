#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace vantrel_orvane_lib::native_audio {

namespace detail {
// Sleeps while *word == expected, at most `timeout`; wakes early on futex_wake. Spurious
// returns are fine: callers look again.
void futex_wait(std::atomic<std::uint32_t>& word, std::uint32_t expected, std::chrono::nanoseconds timeout);
void futex_wake(std::atomic<std::uint32_t>& word);
}  // namespace detail

enum class SendResult { sent, full, disconnected };
enum class RecvStatus { received, empty, disconnected };

// A bounded single-producer, single-consumer channel. The sending side never blocks, locks or
// allocates, so the audio system's real-time thread can use it; the receiving side may wait.
// Each end closes the link when it is destroyed, and the other side then sees it disconnected.
template <class T, std::size_t Capacity>
class BoundedChannel {
  static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

 public:
  class Sender;
  class Receiver;
  static std::pair<Sender, Receiver> make() {
    auto shared = std::shared_ptr<BoundedChannel>(new BoundedChannel());
    return {Sender(shared), Receiver(shared)};
  }

  class Sender {
   public:
    Sender() = default;
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
      close();
      ch_ = std::move(other.ch_);
      return *this;
    }
    ~Sender() { close(); }

    // Never waits. `value` is left untouched unless it was sent.
    SendResult try_send(T& value) {
      if (!ch_ || ch_->receiver_gone_.load(std::memory_order_acquire)) return SendResult::disconnected;
      const auto tail = ch_->tail_.load(std::memory_order_relaxed);
      if (tail - ch_->head_.load(std::memory_order_acquire) == Capacity) return SendResult::full;
      ch_->slots_[tail & (Capacity - 1)] = std::move(value);
      ch_->tail_.store(tail + 1, std::memory_order_release);
      ch_->signal();
      return SendResult::sent;
    }
    SendResult try_send(T&& value) { return try_send(value); }

   private:
    friend class BoundedChannel;
    explicit Sender(std::shared_ptr<BoundedChannel> ch) : ch_(std::move(ch)) {}
    void close() {
      if (!ch_) return;
      ch_->sender_gone_.store(true, std::memory_order_release);
      ch_->signal();
      ch_.reset();
    }
    std::shared_ptr<BoundedChannel> ch_;
  };

  class Receiver {
   public:
    Receiver() = default;
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
      close();
      ch_ = std::move(other.ch_);
      return *this;
    }
    ~Receiver() { close(); }

    // Takes a waiting value at once: received, empty, or disconnected (sender gone and
    // nothing left).
    RecvStatus try_recv(T& out) {
      if (!ch_) return RecvStatus::disconnected;
      if (ch_->pop(out)) return RecvStatus::received;
      if (!ch_->sender_gone_.load(std::memory_order_acquire)) return RecvStatus::empty;
      return ch_->pop(out) ? RecvStatus::received : RecvStatus::disconnected;
    }

    // Waits up to `timeout` for a value; empty means the time ran out.
    RecvStatus recv_timeout(T& out, std::chrono::nanoseconds timeout) {
      const auto deadline = std::chrono::steady_clock::now() + timeout;
      for (;;) {
        const auto seen = ch_ ? ch_->seq_.load(std::memory_order_seq_cst) : 0;
        if (auto status = try_recv(out); status != RecvStatus::empty) return status;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return RecvStatus::empty;
        ch_->waiting_.store(true, std::memory_order_seq_cst);
        detail::futex_wait(ch_->seq_, seen, deadline - now);
        ch_->waiting_.store(false, std::memory_order_seq_cst);
      }
    }

   private:
    friend class BoundedChannel;
    explicit Receiver(std::shared_ptr<BoundedChannel> ch) : ch_(std::move(ch)) {}
    void close() {
      if (!ch_) return;
      ch_->receiver_gone_.store(true, std::memory_order_release);
      ch_.reset();
    }
    std::shared_ptr<BoundedChannel> ch_;
  };

 private:
  BoundedChannel() = default;

  bool pop(T& out) {
    const auto head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    out = std::move(slots_[head & (Capacity - 1)]);
    slots_[head & (Capacity - 1)] = T{};
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

  // A system call only while the receiver sleeps.
  void signal() {
    seq_.fetch_add(1, std::memory_order_seq_cst);
    if (waiting_.load(std::memory_order_seq_cst)) detail::futex_wake(seq_);
  }

  std::array<T, Capacity> slots_{};
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
  alignas(64) std::atomic<std::uint32_t> seq_{0};
  std::atomic<bool> waiting_{false};
  std::atomic<bool> sender_gone_{false};
  std::atomic<bool> receiver_gone_{false};
};

}  // namespace vantrel_orvane_lib::native_audio
