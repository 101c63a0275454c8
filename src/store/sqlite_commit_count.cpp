#include "store/sqlite_commit_count.h"

#include <soci/sqlite3/soci-sqlite3.h>

#include <atomic>
#include <cstring>
#include <string>

#include "store/engine.h"

namespace orlentis {
namespace {

// The shared index begins with two copies of its 48-byte header. A commit writes the second
// copy, then the first; SQLite's readers read the first, then the second, and take the header
// only when both are equal, and so do we (the layout is the unix VFS's documented WAL-index
// format, which every SQLite version sharing a file has to keep). The index is mapped in
// regions of 32 KiB.
constexpr std::size_t kCopies = 2;
constexpr std::size_t kInitialisedOffset = 12;
constexpr std::uint32_t kIndexVersion = 3007000;
constexpr int kIndexRegionBytes = 32768;

std::string PragmaValue(sqlite_api::sqlite3* connection, const char* pragma) {
  std::string value;
  const auto keep = [](void* into, int, char** values, char**) {
    if (values[0] != nullptr) *static_cast<std::string*>(into) = values[0];
    return 0;
  };
  sqlite_api::sqlite3_exec(connection, pragma, keep, &value, nullptr);
  return value;
}

// Where the connection has the first region of the index mapped, or null when the file is not
// in WAL mode. A read of the file's header first has SQLite open and map the index (a new file
// has none until its first read); asked then with bExtend 0, it neither grows the index nor
// maps a region of its own accord.
const volatile std::uint8_t* MappedIndex(sqlite_api::sqlite3* connection) {
  if (PragmaValue(connection, "PRAGMA journal_mode") != "wal") return nullptr;
  PragmaValue(connection, "PRAGMA schema_version");
  sqlite_api::sqlite3_file* file = nullptr;
  if (sqlite_api::sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) !=
          SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr || file->pMethods->iVersion < 2 ||
      file->pMethods->xShmMap == nullptr) {
    return nullptr;
  }
  void volatile* region = nullptr;
  if (file->pMethods->xShmMap(file, 0, kIndexRegionBytes, 0, &region) != SQLITE_OK) {
    return nullptr;
  }
  return static_cast<const volatile std::uint8_t*>(region);
}

// Reads the other process's writes in the order SQLite's readers do.
void CopyIndexBytes(std::uint8_t* into, const volatile std::uint8_t* from, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) into[i] = from[i];
}

}  // namespace

SqliteCommitCount& SqliteCommitCount::Instance() {
  static SqliteCommitCount count;
  return count;
}

std::optional<DirectoryVersion> SqliteCommitCount::Read() {
  const std::lock_guard lock(mutex_);
  if (generation_ != DatabaseTargetGeneration() || index_ == nullptr) return std::nullopt;
  const std::optional<Header> header = ReadSettledHeader();
  if (!header) return std::nullopt;
  if (header != last_) {
    last_ = header;
    ++count_;
  }
  return DirectoryVersion{0, count_, source_};
}

const volatile void* SqliteCommitCount::Follow(sqlite_api::sqlite3* connection,
                                               std::uint64_t generation) {
  const volatile std::uint8_t* index = MappedIndex(connection);
  if (index == nullptr) return nullptr;
  const std::lock_guard lock(mutex_);
  if (generation < generation_) return nullptr;
  // A header seen in another mapping says nothing of this one: the count moves on with the
  // next header, under a source of its own, whatever it holds.
  if (generation > generation_ || index != index_) {
    generation_ = generation;
    index_ = index;
    followers_ = 0;
    last_.reset();
    source_ = NewDirectoryVersionSource();
  }
  ++followers_;
  return index;
}

void SqliteCommitCount::Unfollow(const volatile void* index, std::uint64_t generation) {
  const std::lock_guard lock(mutex_);
  if (generation != generation_ || index != index_ || followers_ == 0) return;
  if (--followers_ == 0) index_ = nullptr;
}

std::optional<SqliteCommitCount::Header> SqliteCommitCount::ReadSettledHeader() const {
  std::array<std::uint8_t, kCopies * kHeaderBytes> copies{};
  CopyIndexBytes(copies.data(), index_, kHeaderBytes);
  std::atomic_thread_fence(std::memory_order_acquire);
  CopyIndexBytes(copies.data() + kHeaderBytes, index_ + kHeaderBytes, kHeaderBytes);
  if (std::memcmp(copies.data(), copies.data() + kHeaderBytes, kHeaderBytes) != 0) {
    return std::nullopt;
  }
  std::uint32_t version = 0;
  std::memcpy(&version, copies.data(), sizeof version);
  if (version != kIndexVersion || copies[kInitialisedOffset] != 1) return std::nullopt;
  Header header;
  std::memcpy(header.data(), copies.data(), kHeaderBytes);
  return header;
}

}  // namespace orlentis
