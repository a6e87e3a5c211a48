/*
 * Builds a singly linked list in place inside raw blocks. A position is the node's own address, so
 * it stays good while others append, and ends when RemoveAll or the destructor frees the blocks.
 */
#include "foundation/CThreadSafePtrList.h"

#include <new>
#include <stdexcept>

#include "foundation/CCriticalSectionGuard.h"

// A block: its link, then its nodes.
struct CThreadSafePtrList::Block {
  Block* next;
  Node* Nodes() {
    // The nodes start right behind the header, so its size must keep them aligned.
    static_assert(sizeof(Block) % alignof(Node) == 0);
    return reinterpret_cast<Node*>(this + 1);
  }
};

CThreadSafePtrList::CThreadSafePtrList(std::ptrdiff_t blockSize)
    : blockSize_(blockSize > 0 ? blockSize : 1) {}

CThreadSafePtrList::~CThreadSafePtrList() {
  CCriticalSectionGuard guard(&section_);
  RemoveAllLocked();
}

CThreadSafePtrList::Node* CThreadSafePtrList::NewNode() {
  // Zero means the newest block is full or none exists: with blockSize_ 10, count_ 10 allocates
  // and gives node 0, count_ 13 gives node 3. This needs count_ to return to zero only together
  // with the blocks.
  const std::ptrdiff_t used = count_ % blockSize_;
  if (used == 0) {
    const std::size_t nodes = static_cast<std::size_t>(blockSize_);
    void* storage = ::operator new(sizeof(Block) + nodes * sizeof(Node));
    blocks_ = ::new (storage) Block{blocks_};
  }
  return blocks_->Nodes() + used;
}

POSITION CThreadSafePtrList::AddTail(void* element) {
  CCriticalSectionGuard guard(&section_);
  // A failed allocation throws here, before anything is linked or counted, so the list stays as it
  // was.
  Node* node = ::new (NewNode()) Node{nullptr, element};
  if (tail_ != nullptr) {
    tail_->next = node;
  } else {
    head_ = node;
  }
  tail_ = node;
  ++count_;
  return reinterpret_cast<POSITION>(node);
}

POSITION CThreadSafePtrList::GetHeadPosition() {
  CCriticalSectionGuard guard(&section_);
  return reinterpret_cast<POSITION>(head_);
}

void* CThreadSafePtrList::GetNext(POSITION& position) {
  CCriticalSectionGuard guard(&section_);
  if (position == nullptr) throw std::invalid_argument("CThreadSafePtrList::GetNext: null position");
  Node* node = reinterpret_cast<Node*>(position);
  position = reinterpret_cast<POSITION>(node->next);
  return node->element;
}

std::ptrdiff_t CThreadSafePtrList::GetCount() {
  CCriticalSectionGuard guard(&section_);
  return count_;
}

void CThreadSafePtrList::RemoveAll() {
  CCriticalSectionGuard guard(&section_);
  RemoveAllLocked();
}

void CThreadSafePtrList::RemoveAllLocked() {
  while (blocks_ != nullptr) {
    Block* next = blocks_->next;
    ::operator delete(blocks_);
    blocks_ = next;
  }
  head_ = nullptr;
  tail_ = nullptr;
  count_ = 0;
}
