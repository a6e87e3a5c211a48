// RecordFreeList: a process-wide free list for heap records of one size. The
// gateway copies each engine event on the engine's thread and the interface thread
// frees the copy; through malloc that pairing makes both threads fight over the
// engine thread's arena and keeps growing it, so freed records are kept here (up
// to kKept of them) and handed out again. Any thread may call Take and Give.
// Under AddressSanitizer every record goes straight to the heap, so a use after
// free is still caught.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <type_traits>

template <std::size_t RecordSize>
class RecordFreeList {
 public:
  // Storage for one record of `size` bytes: a kept one when `size` is RecordSize.
  static void* Take(std::size_t size) {
    if (kPooled && size == RecordSize) {
      State& state = Shared();
      std::lock_guard<std::mutex> lock(state.mutex);
      if (Link* link = state.head) {
        state.head = link->next;
        --state.count;
        return link;
      }
    }
    return ::operator new(size);
  }

  // Returns storage from Take; kept while the list is short, else freed.
  static void Give(void* record, std::size_t size) noexcept {
    if (record == nullptr) return;
    if (kPooled && size == RecordSize) {
      State& state = Shared();
      std::lock_guard<std::mutex> lock(state.mutex);
      if (state.count < kKept) {
        state.head = ::new (record) Link{state.head};
        ++state.count;
        return;
      }
    }
    ::operator delete(record);
  }

 private:
#if defined(__SANITIZE_ADDRESS__)
  static constexpr bool kPooled = false;
#else
  static constexpr bool kPooled = true;
#endif
  static constexpr std::size_t kKept = 4096;

  struct Link {
    Link* next;
  };
  static_assert(RecordSize >= sizeof(Link));
  struct State {
    std::mutex mutex;
    Link* head = nullptr;
    std::size_t count = 0;
  };
  // Never destroyed, so a record freed by another static's destructor at exit is safe.
  static_assert(std::is_trivially_destructible_v<State>);
  static State& Shared() {
    static State state;
    return state;
  }
};
