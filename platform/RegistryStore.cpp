#include "platform/RegistryStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace {

constexpr std::string_view kHeader = "TarvenGateway registry 1";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trimmed(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return path;
}

// Bytes that would break a line or its fields are written as %XX.
std::string Escape(std::string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '%' || c == '=' || c == '[' || c == ']') {
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      out += text[at];
      continue;
    }
    if (at + 2 >= text.size()) return false;
    const int high = HexDigit(text[at + 1]);
    const int low = HexDigit(text[at + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    at += 2;
  }
  return true;
}

bool Parse(const std::string& text, RegistryContents& contents) {
  contents.keys.clear();
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line)) return true;  // an empty file is an empty store
  if (line != kHeader) return false;
  RegistryKey* key = nullptr;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.back() != ']') return false;
      std::string path;
      if (!Unescape(std::string_view(line).substr(1, line.size() - 2), path)) return false;
      key = &contents.AddKey(path);
      continue;
    }
    // name=type:data
    const std::size_t equals = line.find('=');
    const std::size_t colon = line.find(':', equals == std::string::npos ? 0 : equals);
    if (key == nullptr || equals == std::string::npos || colon == std::string::npos) return false;
    RegistryValue value;
    const std::string typeText = line.substr(equals + 1, colon - equals - 1);
    if (typeText.empty() || typeText.size() > 9 ||
        typeText.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    value.type = static_cast<std::uint32_t>(std::stoul(typeText));
    if (!Unescape(std::string_view(line).substr(0, equals), value.name)) return false;
    if (!Unescape(std::string_view(line).substr(colon + 1), value.data)) return false;
    if (RegistryValue* existing = RegistryContents::FindValue(*key, value.name)) {
      *existing = std::move(value);
    } else {
      key->values.push_back(std::move(value));
    }
  }
  return true;
}

std::string Format(const RegistryContents& contents) {
  std::string text(kHeader);
  text += '\n';
  for (const RegistryKey& key : contents.keys) {
    text += '[' + Escape(key.path) + "]\n";
    for (const RegistryValue& value : key.values) {
      text += Escape(value.name) + '=' + std::to_string(value.type) + ':' + Escape(value.data) + '\n';
    }
  }
  return text;
}

// Creates the folders above the store's file (mode 0700) when missing.
void MakeParents(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
  }
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Holds an advisory lock on "<store>.lock" for its lifetime.
class StoreLock {
 public:
  StoreLock(const std::string& storePath, bool exclusive) {
    fd_ = open((storePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    }
  }
  ~StoreLock() {
    if (fd_ >= 0) close(fd_);
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

bool ReadUnlocked(const std::string& path, RegistryContents& contents) {
  contents.keys.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;  // no file yet: an empty store
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return Parse(text, contents);
}

}  // namespace

bool SameRegistryName(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (Lower(left[i]) != Lower(right[i])) return false;
  }
  return true;
}

RegistryKey* RegistryContents::FindKey(std::string_view path) {
  path = Trimmed(path);
  for (RegistryKey& key : keys) {
    if (SameRegistryName(key.path, path)) return &key;
  }
  return nullptr;
}

const RegistryKey* RegistryContents::FindKey(std::string_view path) const {
  return const_cast<RegistryContents*>(this)->FindKey(path);
}

RegistryKey& RegistryContents::AddKey(std::string_view path) {
  path = Trimmed(path);
  const std::size_t slash = path.rfind('\\');
  if (slash != std::string_view::npos) AddKey(path.substr(0, slash));
  if (RegistryKey* key = FindKey(path)) return *key;
  keys.push_back(RegistryKey{std::string(path), {}});
  return keys.back();
}

std::vector<const RegistryKey*> RegistryContents::SubkeysOf(std::string_view path) const {
  path = Trimmed(path);
  std::vector<const RegistryKey*> children;
  for (const RegistryKey& key : keys) {
    if (key.path.size() <= path.size() + 1 || key.path[path.size()] != '\\') continue;
    if (!SameRegistryName(std::string_view(key.path).substr(0, path.size()), path)) continue;
    if (key.path.find('\\', path.size() + 1) != std::string::npos) continue;
    children.push_back(&key);
  }
  return children;
}

RegistryValue* RegistryContents::FindValue(RegistryKey& key, std::string_view name) {
  for (RegistryValue& value : key.values) {
    if (SameRegistryName(value.name, name)) return &value;
  }
  return nullptr;
}

const RegistryValue* RegistryContents::FindValue(const RegistryKey& key, std::string_view name) {
  return FindValue(const_cast<RegistryKey&>(key), name);
}

std::string RegistryStore::DefaultPath() {
  if (const char* named = std::getenv("TARVEN_REGISTRY_FILE"); named != nullptr && *named != '\0') {
    return named;
  }
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = std::string(home) + "/.config";
  } else {
    base = ".";
  }
  return base + "/TarvenGateway/registry";
}

RegistryStore::RegistryStore(std::string path) : path_(std::move(path)) {}

bool RegistryStore::Read(RegistryContents& contents) const {
  StoreLock lock(path_, /*exclusive=*/false);
  // Without a lock file (a read-only folder) the rename still keeps reads whole.
  return ReadUnlocked(path_, contents);
}

bool RegistryStore::Update(const std::function<bool(RegistryContents&)>& change) const {
  MakeParents(path_);
  StoreLock lock(path_, /*exclusive=*/true);
  if (!lock.Held()) return false;
  RegistryContents contents;
  if (!ReadUnlocked(path_, contents)) return false;
  if (!change(contents)) return false;

  const std::string temporary = path_ + ".tmp." + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, Format(contents)) && fsync(fd) == 0;
  if (close(fd) != 0 || !written || rename(temporary.c_str(), path_.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}
