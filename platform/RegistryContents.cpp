/*
 * Keeps keys and values in plain vectors and finds them through a RegistryNameIndex that stores
 * their positions. The index refers to elements by place and not by pointer, so appending keeps it
 * valid, while a removal shifts later places and makes the owner rebuild it. RegistryContents does
 * this for keys by path and RegistryKey for its values by name, each adding to the index and the
 * vector in step.
 */
#include "platform/RegistryContents.h"

#include <algorithm>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Drops backslashes at both ends, so "\A\B\" and "A\B" name the same key.
std::string_view Trimmed(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return path;
}

}  // namespace

bool SameRegistryName(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (Lower(left[i]) != Lower(right[i])) return false;
  }
  return true;
}

// Must fold case exactly as SameRegistryName does, or equal names would land in different slots
// and not be found. The upper half is folded into the 32 bits that a slot keeps.
std::uint32_t RegistryNameIndex::Hash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the lower-cased bytes
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(Lower(c));
    hash *= 1099511628211ull;
  }
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

void RegistryNameIndex::Add(std::string_view name, std::size_t place) {
  // Keeps the table at most half full, so that probing meets an empty slot and ends: 16 slots take
  // 8 elements, and the ninth doubles them to 32.
  if ((used_ + 1) * 2 > slots_.size()) Resize(slots_.empty() ? 16 : slots_.size() * 2);
  const std::uint32_t hash = Hash(name);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (slots_[at].place != 0) at = (at + 1) & mask;
  slots_[at] = Slot{static_cast<std::uint32_t>(place + 1), hash};
  ++used_;
}

void RegistryNameIndex::Reserve(std::size_t count) {
  // Doubling keeps the size a power of two, which the masks rely on: 20 elements in an empty index
  // give 64 slots.
  std::size_t size = slots_.empty() ? 16 : slots_.size();
  while (size < count * 2) size *= 2;
  if (size > slots_.size()) Resize(size);
}

void RegistryNameIndex::Clear() {
  slots_.clear();
  used_ = 0;
}

void RegistryNameIndex::Resize(std::size_t size) {
  std::vector<Slot> old(size);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  // The stored hashes are enough to place the slots again, so no names are needed; used_ stays as
  // it was.
  for (const Slot& slot : old) {
    if (slot.place == 0) continue;
    std::size_t at = slot.hash & mask;
    while (slots_[at].place != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

std::size_t RegistryKey::PlaceOf(std::string_view name) const {
  return index_.Find(name, [this](std::size_t at) -> std::string_view { return values_[at].name; });
}

const RegistryValue* RegistryKey::FindValue(std::string_view name) const {
  const std::size_t at = PlaceOf(name);
  return at == RegistryNameIndex::kNone ? nullptr : &values_[at];
}

void RegistryKey::SetValue(std::string_view name, std::uint32_t type, std::string data) {
  const std::size_t at = PlaceOf(name);
  if (at != RegistryNameIndex::kNone) {
    values_[at].type = type;
    values_[at].data = std::move(data);
    return;
  }
  // The size before the push is the place the new value will have.
  index_.Add(name, values_.size());
  values_.push_back(RegistryValue{std::string(name), type, std::move(data)});
}

void RegistryKey::Reserve(std::size_t more) {
  // A key whose section comes back again and again grows by doubling, not by the
  // section, or its reading would be quadratic.
  const std::size_t wanted = values_.size() + more;
  if (wanted <= values_.capacity()) return;
  // With 95 values in a capacity of 100, asking for 10 more reserves 200, not 105.
  const std::size_t room = std::max(wanted, values_.capacity() * 2);
  values_.reserve(room);
  index_.Reserve(room);
}

bool RegistryKey::RemoveValue(std::string_view name) {
  const std::size_t at = PlaceOf(name);
  if (at == RegistryNameIndex::kNone) return false;
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(at));
  // Every value behind the erased one has moved down a place, so the index is built anew; a
  // removal costs time linear in the number of values.
  index_.Clear();
  for (std::size_t i = 0; i < values_.size(); ++i) index_.Add(values_[i].name, i);
  return true;
}

std::size_t RegistryContents::PlaceOf(std::string_view path) const {
  return index_.Find(path, [this](std::size_t at) -> std::string_view { return keys_[at].Path(); });
}

RegistryKey* RegistryContents::FindKey(std::string_view path) {
  const std::size_t at = PlaceOf(Trimmed(path));
  return at == RegistryNameIndex::kNone ? nullptr : &keys_[at];
}

const RegistryKey* RegistryContents::FindKey(std::string_view path) const {
  return const_cast<RegistryContents*>(this)->FindKey(path);
}

RegistryKey& RegistryContents::AddKey(std::string_view path) {
  path = Trimmed(path);
  if (RegistryKey* key = FindKey(path)) return *key;
  const std::size_t slash = path.rfind('\\');
  // Missing parents are added first, so they stand before the new key; the recursion ends at an
  // existing key or at a path without a backslash.
  if (slash != std::string_view::npos) AddKey(path.substr(0, slash));
  index_.Add(path, keys_.size());
  keys_.emplace_back(std::string(path));
  return keys_.back();
}

bool RegistryContents::RemoveKey(std::string_view path) {
  RegistryKey* key = FindKey(path);
  if (key == nullptr) return false;
  // Later keys move down, so pointers to them from FindKey or SubkeysOf no longer hold.
  keys_.erase(keys_.begin() + (key - keys_.data()));
  index_.Clear();
  for (std::size_t i = 0; i < keys_.size(); ++i) index_.Add(keys_[i].Path(), i);
  return true;
}
std::vector<const RegistryKey*> RegistryContents::SubkeysOf(std::string_view path) const {
  path = Trimmed(path);
  std::vector<const RegistryKey*> children;
  for (const RegistryKey& key : keys_) {
    const std::string& keyPath = key.Path();
    // For "A\B" these tests keep "A\B\C" and pass over "A\BC", which has no separator there, and
    // "A\B\C\D", which lies deeper.
    if (keyPath.size() <= path.size() + 1 || keyPath[path.size()] != '\\') continue;
    if (!SameRegistryName(std::string_view(keyPath).substr(0, path.size()), path)) continue;
    if (keyPath.find('\\', path.size() + 1) != std::string::npos) continue;
    children.push_back(&key);
  }
  return children;
}
