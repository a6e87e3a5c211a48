// MpscQueue: a queue that any number of threads push into and one thread takes
// from, without a lock. A push is one atomic exchange on the tail and one store, so
// producers never wait for each other or for the consumer; items come out in the
// order of those exchanges. Nodes come from a RecordFreeList, so a push allocates
// nothing once the queue has run for a while.
//
// The consumer may sleep in WaitForItems; a push wakes it only when it sleeps, so a
// steady stream costs no system call.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <thread>
#include <utility>

#include "engine/RecordFreeList.h"

template <class Item>
class MpscQueue {
  struct NoLookAhead {
    void operator()(const Item&) const {}
  };

 public:
  MpscQueue() : head_(NewStub()), tail_(head_.load()) {}
  ~MpscQueue() {
    while (TakeOne([](Item&) {})) {
    }
    FreeNode(head_.load());
  }
  MpscQueue(const MpscQueue&) = delete;
  MpscQueue& operator=(const MpscQueue&) = delete;

  // Any thread.
  void Push(Item item) {
    Node* node = NewNode(std::move(item));
    Node* previous = tail_.exchange(node);
    // Until this store the consumer sees a tail it cannot reach yet, and waits.
    previous->next.store(node, std::memory_order_release);
    if (sleeping_.load() && sleeping_.exchange(false)) WakeConsumer();
  }

  // Any thread: true when every item pushed so far has been taken and handled.
  bool Empty() const { return tail_.load() == head_.load(); }

  // Consumer only: hands the oldest item to `handle`, then drops it; false when
  // there is none reachable yet. Before that it shows `ahead` the item after it,
  // whose node it fetched one take earlier, and starts fetching the node after
  // that: items written on other threads then arrive while this one is handled.
  template <class Handle, class Ahead = NoLookAhead>
  bool TakeOne(Handle&& handle, Ahead&& ahead = Ahead()) {
    Node* head = head_.load(std::memory_order_relaxed);
    Node* next = head->next.load(std::memory_order_acquire);
    if (next == nullptr) return false;
    if (Node* after = next->next.load(std::memory_order_acquire)) {
      ahead(static_cast<const Item&>(after->item));
      if (Node* further = after->next.load(std::memory_order_relaxed)) __builtin_prefetch(further);
    }
    handle(next->item);
    next->item.~Item();
    // The node taken becomes the empty stub at the head. Released, not fenced: a
    // thread that must see it before its own later store fences for itself.
    next->stub = true;
    head_.store(next, std::memory_order_release);
    FreeNode(head);
    return true;
  }

  // Consumer only: true when no item is reachable now (one may be on its way).
  bool Drained() const {
    return head_.load(std::memory_order_relaxed)->next.load(std::memory_order_acquire) == nullptr;
  }

  // Consumer only: returns once an item may be there or Wake was called; a short
  // spin first, then a sleep.
  void WaitForItems() {
    for (int spin = 0; spin < kSpins; ++spin) {
      if (!Empty() || woken_.load(std::memory_order_relaxed)) return Consumed();
      Pause();
    }
    const std::uint32_t epoch = wakes_.load();
    sleeping_.store(true);
    if (Empty() && !woken_.load()) wakes_.wait(epoch);
    sleeping_.store(false);
    Consumed();
  }

  // Any thread: ends the consumer's current or next WaitForItems.
  void Wake() {
    woken_.store(true);
    WakeConsumer();
  }

 private:
  struct Node {
    std::atomic<Node*> next{nullptr};
    bool stub = true;
    union {
      Item item;
    };
    Node() {}
    ~Node() {}
  };
  using Nodes = RecordFreeList<sizeof(Node)>;
  static constexpr int kSpins = 500;

  static Node* NewStub() { return ::new (Nodes::Take(sizeof(Node))) Node(); }
  static Node* NewNode(Item&& item) {
    void* storage = Nodes::Take(sizeof(Node));
    Node* node = ::new (storage) Node();
    ::new (static_cast<void*>(&node->item)) Item(std::move(item));
    node->stub = false;
    return node;
  }
  static void FreeNode(Node* node) noexcept {
    if (!node->stub) node->item.~Item();
    node->~Node();
    Nodes::Give(node, sizeof(Node));
  }

  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }

  void WakeConsumer() {
    wakes_.fetch_add(1);
    wakes_.notify_one();
  }
  void Consumed() { woken_.store(false, std::memory_order_relaxed); }

  // The consumer's end: the last node taken (its item already dropped).
  alignas(64) std::atomic<Node*> head_;
  // The producers' end.
  alignas(64) std::atomic<Node*> tail_;
  // The consumer's sleep: it sets `sleeping_`, looks once more and waits on `wakes_`;
  // a push that finds `sleeping_` set bumps `wakes_`. Both sides use sequentially
  // consistent operations, so either the consumer sees the push or the push sees it.
  alignas(64) std::atomic<bool> sleeping_{false};
  std::atomic<bool> woken_{false};
  std::atomic<std::uint32_t> wakes_{0};
};
