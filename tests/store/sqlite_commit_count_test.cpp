#include "store/sqlite_commit_count.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "store/bound_statement.h"
#include "store/engine.h"
#include "store/store_test.h"
#include "support/base/child_process.h"
#include "support/base/temp_folder.h"

namespace orlentis::testing {
namespace {

class SqliteCommitCountTest : public StoreTest {};

// A commit on any connection moves the count, and nothing else does. The index read is the
// one SQLite uses: with the file reached through a symbolic link and an old index left beside
// the link, commits still move it.
TEST_F(SqliteCommitCountTest, EveryCommitMovesTheCountAlsoThroughALink) {
  TempFolder linkFolder;
  const std::filesystem::path link = linkFolder.Path() / "OrlentisDB.db";
  std::filesystem::create_symlink(Database().File(), link);
  SetDatabaseFile(link);
  ASSERT_GT(Count("\"Group\""), 0);
  std::filesystem::copy_file(Database().File().string() + "-shm", link.string() + "-shm");

  SqliteCommitCount& commits = SqliteCommitCount::Instance();
  const auto before = commits.Read();
  ASSERT_TRUE(before);
  EXPECT_EQ(commits.Read(), before);
  BoundStatement(*OpenSession(link), "UPDATE \"Group\" SET nLevel = nLevel + 1").Execute();
  const auto after = commits.Read();
  ASSERT_TRUE(after);
  EXPECT_GT(after->count, before->count);
  EXPECT_EQ(commits.Read(), after);
}

// The count is only read while a thread's session that maps the index is open: once the last
// one has closed, whether by the thread or at the thread's end, another program could remove
// the index or start it afresh, and the header left in the mapping would never move again.
TEST_F(SqliteCommitCountTest, NoCountIsGivenOnceNoSessionOfTheProcessKeepsTheIndex) {
  SqliteCommitCount& commits = SqliteCommitCount::Instance();
  ASSERT_GT(Count("\"Group\""), 0);
  const auto first = commits.Read();
  ASSERT_TRUE(first);
  CloseThreadSession();
  EXPECT_FALSE(commits.Read());

  std::thread([&] { EXPECT_GT(Count("\"Group\""), 0); }).join();
  EXPECT_FALSE(commits.Read());

  ASSERT_GT(Count("\"Group\""), 0);
  const auto again = commits.Read();
  ASSERT_TRUE(again);
  EXPECT_NE(again->source, first->source);
}

// Following the index takes none of SQLite's locks from it: a write under way here keeps
// another program from writing while the sessions that the count follows come and go.
TEST_F(SqliteCommitCountTest, FollowingTheIndexLeavesAWriteInProgressItsLock) {
  SqliteCommitCount& commits = SqliteCommitCount::Instance();
  ASSERT_GT(Count("\"Group\""), 0);
  ASSERT_TRUE(commits.Read());
  const auto writer = OpenSession(Database().File());
  ExecuteScript(*writer, "BEGIN IMMEDIATE; UPDATE \"Group\" SET nLevel = nLevel + 1;");
  ReopenAllSessions();
  ASSERT_GT(Count("\"Group\""), 0);
  ASSERT_TRUE(commits.Read());

  std::string refusal;
  const ChildProcess::Launch secondWriter{
      "/usr/bin/sqlite3",
      {Database().File().string(), "UPDATE \"Group\" SET nLevel = nLevel + 1"},
      {},
      {}};
  EXPECT_NE(RunToEnd(secondWriter, 30000, &refusal), 0);
  EXPECT_NE(refusal.find("locked"), std::string::npos) << refusal;
  ExecuteScript(*writer, "COMMIT");
}

}  // namespace
}  // namespace orlentis::testing
