// Saves that cannot reach the disk (the data folder's disk is full or read-only, the store
// file cannot be written): the player is told why with a toast, play goes on with the values in
// memory, and once the disk takes writes again a retry stores the latest values without another
// save being asked for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "hardening/StoredProfile.h"

namespace {

namespace fs = std::filesystem;

// A tmpfs of `size` mounted on a fresh folder for the test (needs root), unmounted after.
struct SmallTmpfs {
  TempDir dir;
  bool mounted = false;
  std::string error;
  explicit SmallTmpfs(const std::string& size) {
    if (mount("tmpfs", dir.path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0)
      mounted = true;
    else
      error = std::strerror(errno);
  }
  ~SmallTmpfs() {
    if (mounted) umount2(dir.path.c_str(), MNT_DETACH);
  }
};

// Writes `file` until the disk takes not one byte more.
void FillUp(const fs::path& file) {
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  std::string chunk(1 << 16, 'x');
  for (size_t n = chunk.size(); n > 0; n /= 2)
    while (write(fd, chunk.data(), n) == static_cast<ssize_t>(n)) {
    }
  close(fd);
}

// `file` made impossible to open for writing until undone: immutable for root (who ignores
// permissions), read-only permissions otherwise.
struct UnwritableFile {
  fs::path file;
  bool ok = false;
  std::string error;
  explicit UnwritableFile(fs::path f) : file(std::move(f)) {
    if (geteuid() != 0) {
      ok = chmod(file.c_str(), 0444) == 0;
    } else {
      ok = SetImmutable(true);
    }
    if (!ok) error = std::strerror(errno);
  }
  void Undo() {
    if (!ok) return;
    if (geteuid() != 0)
      chmod(file.c_str(), 0644);
    else
      SetImmutable(false);
    ok = false;
  }
  ~UnwritableFile() { Undo(); }

 private:
  bool SetImmutable(bool on) {
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
  }
};

std::string LogText(LocalWorld& w) {
  std::string all;
  for (const std::string& line : w.h.rt.Logger().Lines()) all += line + "\n";
  return all;
}

std::string StoredText(const eng::CloudObject& o, const char* key) {
  const eng::CloudValue* v = o.Get(key);
  return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : "?";
}

TEST(SaveFailure, AFullDiskIsToldAndTheLatestValuesAreSavedOnceThereIsSpace) {
  SmallTmpfs disk("2m");
  if (!disk.mounted)
    GTEST_SKIP() << "mounting a small tmpfs needs root (CAP_SYS_ADMIN): " << disk.error;
  LocalWorld w((disk.dir.path / "data").string());
  w.SignIn();
  ASSERT_TRUE(w.Start());
  DataManager& DM = *w.DM;
  DM.PlayerDataUpload();
  w.Step(3);
  ASSERT_EQ(DM.SaveError, 0);
  const std::string id = DM.PlayerDataObjectId;

  const fs::path filler = disk.dir.path / "filler";
  FillUp(filler);
  DM.PD->HighestScore.Value = "98765";
  DM.AddExp("3");  // a run ends
  ASSERT_TRUE(w.StepUntil([&] { return w.h.HasText("存档失败：磁盘空间不足"); }, 30))
      << "no toast for the failed save";
  EXPECT_EQ(DM.SaveError, eng::kCloudErrorDiskFull);

  // Play goes on, and a later save (talents bought) fails the same way.
  DM.PD->Money.Value = "2000";
  DM.PD->T[1].Level = 2;
  DM.PlayerDataUpload();
  DM.TalentDataUpload();
  w.Step(30);
  EXPECT_EQ(DM.SaveError, eng::kCloudErrorDiskFull);
  EXPECT_EQ(DM.PD->Money.Value, "2000");
  EXPECT_NE(StoredText(Fetch(w, id), "HighestScore"), "98765");

  // Space comes back: with no new save asked for, the retry stores the latest values.
  fs::remove(filler);
  ASSERT_TRUE(w.StepUntil([&] { return DM.SaveError == 0; }, 60 * 30)) << "never saved again";
  const eng::CloudObject stored = Fetch(w, id);
  EXPECT_EQ(StoredText(stored, "HighestScore"), "98765");
  EXPECT_EQ(StoredText(stored, "Money"), "2000");
  EXPECT_EQ(StoredText(stored, "Exp"), "3");
  ASSERT_NE(stored.Get("TalentLevel"), nullptr);
  EXPECT_EQ(std::get<std::vector<int32_t>>(*stored.Get("TalentLevel"))[0], 2);
}

TEST(SaveFailure, AStoreFileThatCannotBeWrittenIsToldAndSavedOnceItCanBe) {
  TempDir dir;
  const std::string id = StoreGoodProfile(dir.str());
  UnwritableFile locked(dir.path / "cloud.db");
  if (!locked.ok)
    GTEST_SKIP() << "cannot make the store file unwritable on this file system: " << locked.error;
  LocalWorld w(dir.str());
  w.SignIn();
  ASSERT_TRUE(w.Start()) << "a store that can be read but not written still loads";
  DataManager& DM = *w.DM;
  EXPECT_EQ(DM.PD->Money.Value, "777");

  DM.PD->Money.Value = "999";
  DM.PlayerDataUpload();
  ASSERT_TRUE(w.StepUntil([&] { return w.h.HasText("存档失败：存档目录只读"); }, 30))
      << "no toast for the failed save";
  EXPECT_EQ(DM.SaveError, eng::kCloudErrorReadOnly);

  locked.Undo();
  ASSERT_TRUE(w.StepUntil([&] { return DM.SaveError == 0; }, 60 * 30)) << "never saved again";
  EXPECT_EQ(StoredText(Fetch(w, id), "Money"), "999");
}

TEST(SaveFailure, AReadOnlyDataFolderStillPlaysAndIsSavedOnceWritable) {
  SmallTmpfs disk("4m");
  if (!disk.mounted)
    GTEST_SKIP() << "mounting a small tmpfs needs root (CAP_SYS_ADMIN): " << disk.error;
  const std::string dir = (disk.dir.path / "data").string();
  const std::string id = StoreGoodProfile(dir);
  auto remount = [&](unsigned long ro) {
    return mount(nullptr, disk.dir.path.c_str(), nullptr, MS_REMOUNT | ro, "size=4m") == 0;
  };
  ASSERT_TRUE(remount(MS_RDONLY)) << std::strerror(errno);
  LocalWorld w(dir);
  w.SignIn();
  ASSERT_TRUE(w.Start()) << "a read-only data folder still loads the profile:\n" << LogText(w);
  DataManager& DM = *w.DM;
  EXPECT_EQ(DM.PD->Money.Value, "777");

  DM.PD->Money.Value = "999";
  DM.PlayerDataUpload();
  ASSERT_TRUE(w.StepUntil([&] { return w.h.HasText("存档失败：存档目录只读"); }, 30))
      << "no toast for the failed save";
  EXPECT_EQ(DM.SaveError, eng::kCloudErrorReadOnly);

  ASSERT_TRUE(remount(0)) << std::strerror(errno);
  ASSERT_TRUE(w.StepUntil([&] { return DM.SaveError == 0; }, 60 * 30)) << "never saved again";
  EXPECT_EQ(StoredText(Fetch(w, id), "Money"), "999");
}

}  // namespace
