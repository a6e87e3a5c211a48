// RecordFreeList: a process-wide free list for heap records of one size. The
// gateway copies each engine event on the engine's thread and the interface thread
// frees the copy; through malloc that pairing makes both threads fight over the
// engine thread's arena and keeps growing it, so freed records are kept and handed
// out again. Any thread may call Take and Give.
//
// Each thread keeps its own records: a Give goes to the giving thread's returns and
// a Take on the same thread reuses the latest of them first, so one thread that
// takes and gives never locks. Returns pass to the shared list in batches of kBatch, and a thread
// whose own records run out takes one whole batch: the shared lock is taken once
// per kBatch records, never per record. At most kKeptBatches batches are shared;
// a batch beyond that goes back to the heap.
//
// Records are aligned to `Alignment`: a record read by another thread then starts
// on a cache line of its own.
//
// Under AddressSanitizer every record goes straight to the heap, so a use after
// free is still caught.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <type_traits>

template <std::size_t RecordSize, std::size_t Alignment = alignof(std::max_align_t)>
class RecordFreeList {
 public:
  // Storage for one record of `size` bytes: a kept one when `size` is RecordSize.
  static void* Take(std::size_t size) {
    if (!kPooled || size != RecordSize) return Allocate(size);
    Local* local = LocalState();
    if (local == nullptr) return Allocate(size);
    if (Link* own = local->returns) {
      // This thread's own returns first: the latest is still warm.
      local->returns = own->next;
      --local->returned;
      return own;
    }
    if (local->cache == nullptr) local->cache = TakeBatch();
    Link* link = local->cache;
    if (link == nullptr) return Allocate(size);
    local->cache = link->next;
    return link;
  }

  // Whether records are kept at all (not under AddressSanitizer).
  static constexpr bool Pools() { return kPooled; }

  // Returns storage from Take; kept, or freed when enough are kept already.
  static void Give(void* record, std::size_t size) noexcept {
    if (record == nullptr) return;
    if (!kPooled || size != RecordSize) return Free(record);
    Local* local = LocalState();
    if (local == nullptr) return Free(record);
    local->returns = ::new (record) Link{local->returns, nullptr};
    if (++local->returned < kBatch) return;
    GiveBatch(local->returns);
    local->returns = nullptr;
    local->returned = 0;
  }

 private:
#if defined(__SANITIZE_ADDRESS__)
  static constexpr bool kPooled = false;
#else
  static constexpr bool kPooled = true;
#endif
  static constexpr std::size_t kBatch = 64;
  static constexpr std::size_t kKeptBatches = 64;

  // A free record. The first record of a shared batch also links the next batch.
  struct Link {
    Link* next;
    Link* nextBatch;
  };
  static_assert(RecordSize >= sizeof(Link));

  struct Shared {
    std::mutex mutex;
    Link* batches = nullptr;
    std::size_t count = 0;
  };
  // Never destroyed, so a record freed by another static's destructor at exit is safe.
  static_assert(std::is_trivially_destructible_v<Shared>);
  static Shared& SharedState() {
    static Shared shared;
    return shared;
  }

  // One thread's records; freed when the thread ends.
  struct Local {
    Link* cache = nullptr;    // taken from the shared list
    Link* returns = nullptr;  // given on this thread, not yet shared
    std::size_t returned = 0;
    ~Local() {
      FreeChain(cache);
      FreeChain(returns);
      Ended() = true;
    }
  };
  // Set once the thread's Local is gone: later calls on that thread use the heap.
  static bool& Ended() {
    thread_local bool ended = false;
    return ended;
  }
  static Local* LocalState() {
    if (Ended()) return nullptr;
    thread_local Local local;
    return &local;
  }

  static void* Allocate(std::size_t size) {
    return ::operator new(size, std::align_val_t{Alignment});
  }
  static void Free(void* record) noexcept { ::operator delete(record, std::align_val_t{Alignment}); }

  static void FreeChain(Link* link) noexcept {
    while (link != nullptr) {
      Link* next = link->next;
      Free(link);
      link = next;
    }
  }

  static Link* TakeBatch() {
    Shared& shared = SharedState();
    std::lock_guard<std::mutex> lock(shared.mutex);
    Link* batch = shared.batches;
    if (batch == nullptr) return nullptr;
    shared.batches = batch->nextBatch;
    --shared.count;
    return batch;
  }

  static void GiveBatch(Link* batch) noexcept {
    Shared& shared = SharedState();
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      if (shared.count < kKeptBatches) {
        batch->nextBatch = shared.batches;
        shared.batches = batch;
        ++shared.count;
        return;
      }
    }
    FreeChain(batch);
  }
};
