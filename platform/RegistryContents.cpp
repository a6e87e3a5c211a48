#include "platform/RegistryContents.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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

std::size_t RegistryNameHash::operator()(std::string_view name) const {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the lower-cased bytes
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(Lower(c));
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

const RegistryValue* RegistryKey::FindValue(std::string_view name) const {
  const auto found = index_.find(name);
  return found == index_.end() ? nullptr : &values_[found->second];
}

void RegistryKey::SetValue(std::string_view name, std::uint32_t type, std::string data) {
  const auto [found, added] = index_.emplace(std::string(name), values_.size());
  if (!added) {
    RegistryValue& value = values_[found->second];
    value.type = type;
    value.data = std::move(data);
    return;
  }
  values_.push_back(RegistryValue{std::string(name), type, std::move(data)});
}

void RegistryKey::Reserve(std::size_t more) {
  values_.reserve(values_.size() + more);
  index_.reserve(index_.size() + more);
}

bool RegistryKey::RemoveValue(std::string_view name) {
  const auto found = index_.find(name);
  if (found == index_.end()) return false;
  const std::size_t place = found->second;
  index_.erase(found);
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(place));
  for (auto& [valueName, at] : index_) {
    if (at > place) --at;
  }
  return true;
}

RegistryKey* RegistryContents::FindKey(std::string_view path) {
  const auto found = index_.find(Trimmed(path));
  return found == index_.end() ? nullptr : &keys_[found->second];
}

const RegistryKey* RegistryContents::FindKey(std::string_view path) const {
  return const_cast<RegistryContents*>(this)->FindKey(path);
}

RegistryKey& RegistryContents::AddKey(std::string_view path) {
  path = Trimmed(path);
  if (RegistryKey* key = FindKey(path)) return *key;
  const std::size_t slash = path.rfind('\\');
  if (slash != std::string_view::npos) AddKey(path.substr(0, slash));
  index_.emplace(std::string(path), keys_.size());
  keys_.emplace_back(std::string(path));
  return keys_.back();
}

bool RegistryContents::RemoveKey(std::string_view path) {
  const auto found = index_.find(Trimmed(path));
  if (found == index_.end()) return false;
  const std::size_t place = found->second;
  index_.erase(found);
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(place));
  for (auto& [keyPath, at] : index_) {
    if (at > place) --at;
  }
  return true;
}

std::vector<const RegistryKey*> RegistryContents::SubkeysOf(std::string_view path) const {
  path = Trimmed(path);
  std::vector<const RegistryKey*> children;
  for (const RegistryKey& key : keys_) {
    const std::string& keyPath = key.Path();
    if (keyPath.size() <= path.size() + 1 || keyPath[path.size()] != '\\') continue;
    if (!SameRegistryName(std::string_view(keyPath).substr(0, path.size()), path)) continue;
    if (keyPath.find('\\', path.size() + 1) != std::string::npos) continue;
    children.push_back(&key);
  }
  return children;
}
