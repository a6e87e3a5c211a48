#include "foundation/CThreadSafePtrList.h"

#include <stdexcept>

#include "foundation/CCriticalSectionGuard.h"

CThreadSafePtrList::CThreadSafePtrList(std::ptrdiff_t) {}

CThreadSafePtrList::~CThreadSafePtrList() {
  CCriticalSectionGuard guard(&section_);
  RemoveAllLocked();
}

POSITION CThreadSafePtrList::AddTail(void* element) {
  CCriticalSectionGuard guard(&section_);
  auto node = std::make_unique<Node>();
  node->element = element;
  node->previous = tail_;
  Node* added = node.get();
  if (tail_ != nullptr) {
    tail_->next = std::move(node);
  } else {
    head_ = std::move(node);
  }
  tail_ = added;
  ++count_;
  return reinterpret_cast<POSITION>(added);
}

POSITION CThreadSafePtrList::GetHeadPosition() {
  CCriticalSectionGuard guard(&section_);
  return reinterpret_cast<POSITION>(head_.get());
}

void* CThreadSafePtrList::GetNext(POSITION& position) {
  CCriticalSectionGuard guard(&section_);
  if (position == nullptr) throw std::invalid_argument("CThreadSafePtrList::GetNext: null position");
  Node* node = reinterpret_cast<Node*>(position);
  position = reinterpret_cast<POSITION>(node->next.get());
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
  // One node at a time: a recursive release of a long chain would overflow the stack.
  while (head_) head_ = std::move(head_->next);
  tail_ = nullptr;
  count_ = 0;
}
