#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "store/directory_version.h"

namespace sqlite_api {
struct sqlite3;
}

namespace orlentis {

// Counts the commits to the SQLite file of the current target, by any connection of any
// process, without a session: every commit rewrites the header of the file's shared index
// (the "-shm" file of WAL mode), and a reader's snapshot is the header it finds there, so a
// header seen before a read is a version of the directory that read holds at least.
//
// The header is read where the process's own connections have the index mapped, through
// SQLite's file interface: no system call a look, and no descriptor of our own on the index.
// A descriptor of our own would be a hazard, not only a cost: closing any descriptor of a file
// drops every lock the process holds on it, SQLite's locks on the index among them.
//
// The mapping is only read while a thread's session that gave it stays open. While one does,
// the index can be neither removed nor started afresh (SQLite does that only for the first
// connection after every other one closed), so every commit shows in the header.
class SqliteCommitCount {
 public:
  static SqliteCommitCount& Instance();

  // How many headers have been seen so far, counting the one there now, as a version that every
  // thread shares (of a source new with each mapping followed); none while no session of the
  // current target that follows the index is open, or a commit is writing the header this
  // moment.
  std::optional<DirectoryVersion> Read();

  // A thread's session of the target's generation has opened: its connection's mapping of the
  // index is followed from now on, when the file is in WAL mode. Gives the mapping followed, or
  // null; a session that was followed is let go (Unfollow, with that mapping) before it closes.
  const volatile void* Follow(sqlite_api::sqlite3* connection, std::uint64_t generation);
  void Unfollow(const volatile void* index, std::uint64_t generation);

 private:
  static constexpr std::size_t kHeaderBytes = 48;
  using Header = std::array<std::uint8_t, kHeaderBytes>;

  std::optional<Header> ReadSettledHeader() const;

  std::mutex mutex_;
  std::uint64_t generation_ = 0;
  const volatile std::uint8_t* index_ = nullptr;
  int followers_ = 0;
  std::optional<Header> last_;
  std::int64_t count_ = 0;
  std::uint64_t source_ = 0;
};

}  // namespace orlentis
