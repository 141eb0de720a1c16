// The real disk's walk against files swapped after their folder was listed: the run neither
// waits on a pipe nor follows a link out of the tree, and names each file it passes over. And
// its calls on paths longer than the system takes whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_source.h"
#include "platform/disk.h"
#include "test_helpers.h"
#include "tool_run.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace fs = std::filesystem;

namespace {

void write_song_file(const fs::path& path) {
  fixture::Blob blob;
  blob.filler(10).song(fixture::song_of_length(256));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(blob.data().data()),
            static_cast<std::streamsize>(blob.data().size()));
}

TEST(RealDiskWalk, PassesOverWhatWasSwappedInAfterTheListing) {
  struct {
    const char* what;
    void (*swap)(const fs::path& file, const fs::path& outside);
    std::string reason;
    bool compressed = false;  // B.DAT and the file outside are gzip streams
  } const cases[] = {
      {"a pipe",  // opened as it was, the run would wait for a writer for ever
       [](const fs::path& file, const fs::path&) {
         fs::remove(file);
         ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
       },
       "is no regular file since its folder was listed"},
      {"a link out of the tree",
       [](const fs::path& file, const fs::path& outside) {
         fs::remove(file);
         fs::create_symlink(outside, file);
       },
       "is a symbolic link since its folder was listed, not followed"},
      {"another file",
       [](const fs::path& file, const fs::path& outside) {
         // Kept, so that the new file can't be given the old one's inode.
         fs::rename(file, outside.parent_path() / "OLD.DAT");
         fs::copy_file(outside, file);
       },
       "is another file than the one listed: it was replaced"},
      {"another compressed file",  // where the archive's walk opens it again
       [](const fs::path& file, const fs::path& outside) {
         fs::rename(file, outside.parent_path() / "OLD.DAT");
         fs::copy_file(outside, file);
       },
       "is another file than the one listed: it was replaced", true},
  };
  for (const auto& c : cases) {
    if (c.compressed && !reads_archives()) continue;
    TemporaryFolder folder("sngcut-walk");
    const fs::path root = folder.path();
    fs::create_directories(root / "tree" / "sub");
    write_song_file(root / "tree" / "A.DAT");
    write_song_file(root / "tree" / "sub" / "B.DAT");
    write_song_file(root / "OUTSIDE.DAT");
    if (c.compressed) {
      for (const fs::path& file : {root / "tree" / "sub" / "B.DAT", root / "OUTSIDE.DAT"}) {
        const std::string gzip = "gzip -n -c '" + file.string() + "' > '" + file.string() +
                                 ".gz' && mv '" + file.string() + ".gz' '" + file.string() + "'";
        ASSERT_EQ(std::system(gzip.c_str()), 0) << gzip;
      }
    }
    const std::string tree = (root / "tree").string();
    const std::string out = (root / "out").string();
    const std::unique_ptr<Disk> real_disk = make_real_disk();
    Disk& disk = *real_disk;
    const ToolRun run = run_with_change(disk, {"-q", "-r", "-o", out.c_str(), tree.c_str()}, [&] {
      c.swap(root / "tree" / "sub" / "B.DAT", root / "OUTSIDE.DAT");
    });
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.err,
              "Couldn't open input file!\nsngcut: " + tree + "/sub/B.DAT: " + c.reason + "\n")
        << c.what;
    EXPECT_TRUE(fs::exists(root / "out" / "A.DAT" / "A000.xmi")) << c.what;
    EXPECT_FALSE(fs::exists(root / "out" / "sub")) << c.what;
  }
}

// The song files' folder is opened and listed once: a look at a name elsewhere (a source, an
// archive a member comes from) leaves it as it was, so that the names listed at its first use
// still tell which were free then.
TEST(RealDiskSongFolder, LooksElsewhereLeaveItsListingAlone) {
  TemporaryFolder folder("sngcut-cache");
  const fs::path out = folder.path() / "out";
  fs::create_directories(out);
  fs::create_directories(folder.path() / "in");
  write_song_file(folder.path() / "in" / "GAME.DAT");
  const std::unique_ptr<Disk> real_disk = make_real_disk();
  Disk& disk = *real_disk;
  ASSERT_TRUE(disk.was_absent((out / "A000.xmi").string()));  // opens and lists out/
  std::ofstream((out / "B000.xmi").string()) << "made since";
  ASSERT_TRUE(disk.look((folder.path() / "in" / "GAME.DAT").string(), Links::kFollow).found());
  ASSERT_TRUE(disk.look((folder.path() / "in" / "GAME.DAT").string(), Links::kLeave).found());
  // Listed again, out/ would show B000.xmi taken.
  EXPECT_TRUE(disk.was_absent((out / "B000.xmi").string()));
  EXPECT_TRUE(disk.look((out / "B000.xmi").string(), Links::kFollow).found());
}

// Song files made, named and removed in several folders at once, as the audio workers make
// theirs while the run's thread makes its own: each call works in the folder it names, never in
// the one another thread's call opened meanwhile.
TEST(RealDiskSongFolder, TakesCallsFromSeveralThreadsAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kFiles = 300;
  TemporaryFolder folder("sngcut-threads");
  const std::unique_ptr<Disk> disk = make_real_disk();
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    fs::create_directories(folder.path() / std::to_string(t));
    threads.emplace_back([&, t] {
      const std::string out = (folder.path() / std::to_string(t)).string();
      const uint8_t mark = static_cast<uint8_t>('0' + t);
      const auto failed = [&](const char* call, int error) {
        failures[t] = std::string(call) + ": " + std::strerror(error);
      };
      for (int i = 0; i < kFiles && failures[t].empty(); ++i) {
        const std::string name = out + "/S" + std::to_string(i) + ".xmi";
        if (!disk->was_absent(name)) return failed("was_absent", 0);
        NewFile made = disk->create_unnamed(name);
        const bool unnamed = made.ok();
        if (!unnamed) made = disk->create_new(name + ".tmp");
        if (!made.ok()) return failed("create", made.error);
        if (const DiskStatus written = disk->write(made.file, &mark, 1); !written.ok()) {
          return failed("write", written.error);
        }
        if (unnamed) {
          if (const NewFile linked = disk->link_unnamed(made.file, name); !linked.ok()) {
            return failed("link_unnamed", linked.error);
          }
        }
        if (const DiskStatus closed = disk->close(made.file); !closed.ok()) {
          return failed("close", closed.error);
        }
        if (!unnamed) {
          if (const DiskStatus renamed = disk->rename(name + ".tmp", name); !renamed.ok()) {
            return failed("rename", renamed.error);
          }
        }
        if (i % 2 == 1) {
          if (const DiskStatus removed = disk->remove(name); !removed.ok()) {
            return failed("remove", removed.error);
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    EXPECT_EQ(failures[t], "");
    const fs::path out = folder.path() / std::to_string(t);
    size_t names = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
      ++names;
      EXPECT_EQ(read_file(entry.path()), std::vector<uint8_t>{static_cast<uint8_t>('0' + t)})
          << entry.path().string();
    }
    EXPECT_EQ(names, static_cast<size_t>(kFiles / 2));
  }
}

// TMPDIR for the length of a test, and as it was after.
class TmpdirSetting {
 public:
  explicit TmpdirSetting(const char* value) {
    if (const char* was = std::getenv("TMPDIR")) was_ = was;
    if (value != nullptr) {
      setenv("TMPDIR", value, 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  ~TmpdirSetting() {
    if (was_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", was_.c_str(), 1);
    }
  }

 private:
  std::string was_;
};

// A temporary file is made in TMPDIR (else /tmp) with no name there, and reads back what was
// written; a TMPDIR that can't take one is named in the run's message for the member spilled.
TEST(RealDiskTemporary, IsMadeInTmpdir) {
  TemporaryFolder folder("sngcut-tmpdir");
  const std::string none = (folder.path() / "none").string();
  const std::unique_ptr<Disk> disk = make_real_disk();
  {
    const TmpdirSetting tmpdir(nullptr);
    const TemporaryFile made = disk->create_temporary();
    ASSERT_TRUE(made.ok()) << std::strerror(made.error);
    EXPECT_EQ(made.folder, "/tmp");
    EXPECT_TRUE(disk->close(made.file).ok());
  }
  {
    const TmpdirSetting tmpdir(folder.path().c_str());
    const TemporaryFile made = disk->create_temporary();
    ASSERT_TRUE(made.ok()) << std::strerror(made.error);
    EXPECT_EQ(made.folder, "TMPDIR (" + folder.path().string() + ")");
    const uint8_t bytes[] = {'7', 'z', 0xBC, 0xAF};
    EXPECT_TRUE(disk->write(made.file, bytes, sizeof bytes).ok());
    uint8_t back[8] = {};
    int error = 0;
    EXPECT_EQ(disk->read_at(made.file, back, sizeof back, 1, &error), 3);
    EXPECT_EQ(std::memcmp(back, bytes + 1, 3), 0);
    EXPECT_TRUE(fs::is_empty(folder.path()));  // no name, even while open
    EXPECT_TRUE(disk->close(made.file).ok());
  }
  const TmpdirSetting tmpdir(none.c_str());
  const TemporaryFile refused = disk->create_temporary();
  EXPECT_EQ(refused.error, ENOENT);
  EXPECT_EQ(refused.folder, "TMPDIR (" + none + ")");

  if (!reads_archives()) return;
  REQUIRE_PROGRAM("7z", "p7zip-full");
  REQUIRE_PROGRAM("zip", "zip");
  write_song_file(folder.path() / "GAME.DAT");
  const std::string make = "cd '" + folder.path().string() +
                           "' && 7z a -bd IN.7Z GAME.DAT >/dev/null && zip -q OUT.ZIP IN.7Z";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  const std::string archive = (folder.path() / "OUT.ZIP").string();
  const std::string out = (folder.path() / "out").string();
  const ToolRun run = run_with_change(*disk, {"-q", "-o", out.c_str(), archive.c_str()}, [] {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "sngcut: " + archive + "/IN.7Z: no temporary copy can be made in TMPDIR (" +
                         none + "): No such file or directory; passed over\n");
}

// Each call that takes a path reaches one past PATH_MAX as it does a short one: folders made
// a piece at a time, and files made, named, looked at, read and removed in them.
TEST(RealDiskPaths, ReachPastPathMax) {
  TemporaryFolder folder("sngcut-long");
  std::string deep = folder.path().string();
  for (int i = 0; i < 25; ++i) deep += "/" + std::string(200, 'd');
  const std::string out = deep + "/out";
  const std::string file = out + "/S000.xmi";
  const std::unique_ptr<Disk> real_disk = make_real_disk();
  Disk& disk = *real_disk;
  const DiskStatus made = disk.create_folders(out);
  ASSERT_TRUE(made.ok()) << std::strerror(made.error);
  EXPECT_TRUE(disk.look(out, Links::kFollow).is_folder());
  EXPECT_EQ(disk.make_folder(out).error, EEXIST);
  EXPECT_EQ(disk.write_refusal(out), 0);

  const NewFile created = disk.create_new(file + ".tmp");
  ASSERT_TRUE(created.ok()) << std::strerror(created.error);
  const uint8_t bytes[] = {'X', 'M', 'I'};
  EXPECT_TRUE(disk.write(created.file, bytes, sizeof bytes).ok());
  EXPECT_TRUE(disk.close(created.file).ok());
  const NewFile again = disk.create_new(file + ".tmp");
  EXPECT_TRUE(again.taken);
  EXPECT_EQ(again.error, EEXIST);
  const DiskStatus renamed = disk.rename(file + ".tmp", file);
  EXPECT_TRUE(renamed.ok()) << std::strerror(renamed.error);
  EXPECT_EQ(disk.look(file, Links::kFollow).size, 3);
  EXPECT_FALSE(disk.look(file, Links::kFollow).device);
  const NewFile unnamed = disk.create_unnamed(out + "/U000.xmi");
  if (unnamed.ok()) {  // where the file system has them
    EXPECT_TRUE(disk.link_unnamed(unnamed.file, out + "/U000.xmi").ok());
    EXPECT_TRUE(disk.close(unnamed.file).ok());
    EXPECT_EQ(disk.look(out + "/U000.xmi", Links::kFollow).size, 0);
  }

  const PathLook named = disk.look(file, Links::kFollow);
  const PathLook entry = disk.look(file, Links::kLeave);
  EXPECT_TRUE(named.found());
  EXPECT_TRUE(entry.found());
  EXPECT_EQ(named.identity, entry.identity);
  const OpenedFile source = disk.open_source(file);
  ASSERT_TRUE(source.ok()) << std::strerror(source.error);
  uint8_t read[8];
  int error = 0;
  EXPECT_EQ(disk.read(source.file, read, sizeof read, &error), 3);
  EXPECT_TRUE(disk.close(source.file).ok());
  EXPECT_EQ(source.identity, named.identity);
  EXPECT_EQ(source.size, 3);
  EXPECT_EQ(source.kind, FolderEntry::kFile);
  const OpenedFolder listed = disk.open_folder(kNoFolder, out);
  ASSERT_TRUE(listed.ok()) << std::strerror(listed.error);
  disk.close_folder(listed.folder);
  const PathLook of_folder = disk.look(out + "/", Links::kFollow);
  EXPECT_TRUE(of_folder.found());
  EXPECT_EQ(listed.identity, of_folder.identity);

  // Into another folder, and away.
  const DiskStatus moved = disk.rename(file, deep + "/S000.xmi");
  EXPECT_TRUE(moved.ok()) << std::strerror(moved.error);
  EXPECT_EQ(disk.look(file, Links::kFollow).size, -1);
  const DiskStatus removed = disk.remove(deep + "/S000.xmi");
  EXPECT_TRUE(removed.ok()) << std::strerror(removed.error);
  EXPECT_EQ(disk.look(deep + "/S000.xmi", Links::kFollow).size, -1);
  EXPECT_EQ(disk.look(deep + "/S000.xmi", Links::kFollow).folder_error(), ENOENT);
  EXPECT_EQ(disk.remove(deep + "/S000.xmi").error, ENOENT);
  // remove_all() can't go that deep.
  ASSERT_EQ(std::system(("rm -rf '" + folder.path().string() + "'").c_str()), 0);
}

}  // namespace

}  // namespace sngcut
