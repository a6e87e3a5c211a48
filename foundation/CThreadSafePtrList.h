// CThreadSafePtrList: a list of untyped pointers shared between threads (and with
// the engine library, which hands out its own instances). Each operation holds the
// list's re-entrant section for exactly one step; a caller that needs a whole walk
// to be atomic holds lock() around it. The list never owns its elements.
//
// Nodes are carved from blocks of `blockSize` nodes, one allocation per block, so
// an append allocates only when its block is full and a list's nodes lie together.
// Nodes leave only all at once (RemoveAll, the destructor), so the next free node is
// the count'th of the newest block, and a node needs no link back: nothing walks
// backwards.
#pragma once

#include <cstddef>

#include "foundation/Position.h"
#include "platform/CriticalSection.h"

class CThreadSafePtrList {
 public:
  explicit CThreadSafePtrList(std::ptrdiff_t blockSize = 10);
  // Frees the nodes, never the elements.
  virtual ~CThreadSafePtrList();
  CThreadSafePtrList(const CThreadSafePtrList&) = delete;
  CThreadSafePtrList& operator=(const CThreadSafePtrList&) = delete;

  // Appends an element; its position.
  POSITION AddTail(void* element);
  // The first position, null when the list is empty.
  POSITION GetHeadPosition();
  // The element at `position`, moving `position` on (null after the last);
  // a null position throws std::invalid_argument.
  void* GetNext(POSITION& position);
  std::ptrdiff_t GetCount();
  // Removes every node.
  void RemoveAll();

  // Hold the section across several operations (it is re-entrant).
  void lock() ACQUIRE(section_) { section_.lock(); }
  void unlock() RELEASE(section_) { section_.unlock(); }

 private:
  struct Node {
    Node* next;
    void* element;
  };
  struct Block;

  Node* NewNode() REQUIRES(section_);
  void RemoveAllLocked() REQUIRES(section_);

  Node* head_ GUARDED_BY(section_) = nullptr;
  Node* tail_ GUARDED_BY(section_) = nullptr;
  std::ptrdiff_t count_ GUARDED_BY(section_) = 0;
  Block* blocks_ GUARDED_BY(section_) = nullptr;  // newest first
  const std::ptrdiff_t blockSize_;
  CCriticalSection section_;
};
