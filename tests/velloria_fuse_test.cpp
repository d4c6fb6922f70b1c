// The real renderer reading its photos from a file system that answers at
// 4 KB a second, or never: a key or SIGTERM still ends it at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "renderer/pencil_colors.h"
#include "tests/support/file_bytes.h"
#include "tests/support/paths.h"
#include "tests/support/ppm.h"
#include "tests/support/process.h"
#include "tests/support/screen.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb_fixture.h"

namespace {

bool FuseUsable() {
  const int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The processes, stuck in the kernel or not, whose command line holds `mark`.
int ProcessesMentioning(const std::string& mark) {
  return CountProcesses(
      [](const std::string& procFolder, const std::string& what) {
        std::string line = FileBytes(procFolder + "/cmdline");
        for (char& c : line)
          if (c == '\0') c = ' ';
        return line.find(what) != std::string::npos;
      },
      mark);
}

class VelloriaOnSlowFiles : public OnXvfb<640, 480> {
 public:
  void SetUp() override {
    if (!FuseUsable()) GTEST_SKIP() << "/dev/fuse cannot be opened here: no FUSE file system can be mounted";
    OnXvfb::SetUp();
    if (HasFatalFailure()) return;
    dir = ScratchDir() + "/slow-files-" + std::to_string(++runs);
    mount = dir + "/mnt";
    log = dir + "/reads.log";
    platform::MakeDirectories(mount);
    platform::MakeDirectories(dir + "/data/clp");
  }
  // A file system of its own for each case: a read left stalled by one case
  // would hold up the next one's open of the same file.
  void Mount(bool direct = false) {
    std::vector<std::string> argv{"/usr/bin/python3",
                                  std::string(VELLORIA_SOURCE_DIR) + "/tests/support/slow_photos_fs.py",
                                  AssetPath("photos/chelsea_cat_451x300.jpg"), mount, log};
    if (direct) argv.push_back("--direct");
    fileSystem = std::make_unique<ChildProcess>(argv, dir, std::vector<std::string>{});
    ASSERT_TRUE(WaitUntil([&] { return platform::IsRegularFile(mount + "/slow/photo.jpg"); }))
        << "the FUSE file system did not come up";
  }
  void TearDown() override {
    // Ending the file system fails whatever read it still holds.
    if (fileSystem) fileSystem->Signal(SIGKILL);
    fileSystem.reset();
    if (!mount.empty()) std::system(("umount -l " + mount + " 2>/dev/null; rm -rf " + dir).c_str());
  }

  // Starts the renderer on one folder of the file system, waits until its
  // reader is inside a read there, ends it with `end` and gives the
  // milliseconds until it has ended, or -1 after `limitMs`.
  long EndWhileReading(const std::string& folder, const std::function<void(ChildProcess&)>& end, int limitMs) {
    ChildProcess p({BinPath("velloria"), "-photos", mount + "/" + folder}, dir + "/data",
                   {"DISPLAY=" + server->Name()});
    EXPECT_TRUE(WaitUntil([&] { return FileBytes(log).find("read /" + folder + "/") != std::string::npos; }))
        << "the renderer never read the photo";
    EXPECT_TRUE(WaitUntil([&] { return ChannelDistance(ScreenPixel(server->Name(), 0, 0), kPaperColor) <= 2; }))
        << "the renderer's paper never showed";
    EXPECT_TRUE(p.Running());
    const auto start = std::chrono::steady_clock::now();
    end(p);
    const bool ended = WaitUntil([&] { return !p.Running(); }, limitMs);
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    std::printf("%s: ended %ld ms after the request\n", folder.c_str(), ms);
    return ended ? ms : -1;
  }

  const XvfbServer& Server() const { return *server; }
  using OnXvfb::WindowTree;

  static int runs;
  std::string dir, mount, log;
  std::unique_ptr<ChildProcess> fileSystem;
};
int VelloriaOnSlowFiles::runs = 0;

// The contract: within a second of the key or the signal.
constexpr int kEndContractMs = 1000;

// How a case ends the renderer.
enum class EndBy { Key, Sigterm };

struct SlowFilesCase {
  const char* name;
  const char* folder;  // "slow": the photo comes at 4 KB a second; "stall": its read never returns
  EndBy end;
  // Reads past the page cache: a stalled read then holds its reader in the
  // kernel even against SIGKILL.
  bool pastPageCache;
};

// What ctest and a failure show of a case.
void PrintTo(const SlowFilesCase& c, std::ostream* out) {
  *out << c.folder << ", " << (c.end == EndBy::Key ? "key" : "SIGTERM")
       << (c.pastPageCache ? ", past the page cache" : "");
}

class RendererOnSlowFiles : public VelloriaOnSlowFiles, public ::testing::WithParamInterface<SlowFilesCase> {};

// Every way of reading slowly, ended either way. Past the page cache the
// reader is a helper process, so the renderer's own process still ends (its
// parent gets its exit status) and its window goes.
TEST_P(RendererOnSlowFiles, EndsAtOnce) {
  const SlowFilesCase& c = GetParam();
  Mount(c.pastPageCache);
  const std::function<void(ChildProcess&)> end = [&](ChildProcess& p) {
    if (c.end == EndBy::Key) {
      RunOn(*server, "xdotool key a");
    } else {
      p.Signal(SIGTERM);
    }
  };
  EXPECT_GE(EndWhileReading(c.folder, end, kEndContractMs), 0);
  if (c.pastPageCache) {
    EXPECT_EQ(CaptureOutput("DISPLAY=" + server->Name() + " xwininfo -root -children").find("Velloria"),
              std::string::npos);
  }
}

const SlowFilesCase kSlowFilesCases[] = {
    {"AKeyWhileAPhotoComesAt4KBASecond", "slow", EndBy::Key, false},
    {"SigtermWhileAPhotoComesAt4KBASecond", "slow", EndBy::Sigterm, false},
    {"AKeyWhileAReadNeverReturns", "stall", EndBy::Key, false},
    {"SigtermWhileAReadNeverReturns", "stall", EndBy::Sigterm, false},
    {"AKeyWhileAPhotoComesAt4KBASecondPastThePageCache", "slow", EndBy::Key, true},
    {"SigtermWhileAPhotoComesAt4KBASecondPastThePageCache", "slow", EndBy::Sigterm, true},
    {"AKeyWhileAReadHoldsItsReaderAgainstSigkill", "stall", EndBy::Key, true},
    {"SigtermWhileAReadHoldsItsReaderAgainstSigkill", "stall", EndBy::Sigterm, true},
};
INSTANTIATE_TEST_SUITE_P(Reads, RendererOnSlowFiles, ::testing::ValuesIn(kSlowFilesCases),
                         [](const ::testing::TestParamInfo<SlowFilesCase>& row) {
                           return std::string(row.param.name);
                         });

// Under the loader, the desktop comes back and no renderer is left, not even
// a reader waiting in the kernel, within the loader's stop contract.
TEST_F(VelloriaOnSlowFiles, UnderTheLoaderAKeyLeavesNoRendererWhileAReadNeverReturns) {
  Mount();
  ASSERT_EQ(std::system(("cp " + BinPath("grafitel") + " " + dir + "/grafitel").c_str()), 0);
  const std::string photos = mount + "/stall";
  ASSERT_TRUE(platform::WriteFileReplacing(
      dir + "/kestrune.ini",
      "[grafitel]\nEXE=" + BinPath("velloria") + " --data " + dir + "/data -photos " + photos + "\n"));
  ChildProcess loader({dir + "/grafitel", "/s"}, dir, {"DISPLAY=" + server->Name()});
  ASSERT_TRUE(WaitUntil([&] { return FileBytes(log).find("read /stall/") != std::string::npos; }))
      << "the renderer never read the photo";
  ASSERT_EQ(ProcessesMentioning(photos) > 0, true);
  const auto start = std::chrono::steady_clock::now();
  RunOn(*server, "xdotool key a");
  EXPECT_EQ(loader.Wait(10000), 0);
  const bool gone = WaitUntil([&] { return ProcessesMentioning(photos) == 0; }, 6000);
  std::printf(
      "no renderer left %ld ms after the key\n",
      static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
  EXPECT_TRUE(gone) << ProcessesMentioning(photos) << " renderer processes left 6 s after the key";
}

// A reader held in the kernel against SIGKILL does not hold up the loader:
// once the renderer itself has ended, the cover goes and the loader ends,
// within a second of the key or the signal.
void LoaderEndsWhileAReaderIsHeldAgainstSigkill(VelloriaOnSlowFiles& t, bool byKey) {
  t.Mount(true);
  ASSERT_EQ(std::system(("cp " + BinPath("grafitel") + " " + t.dir + "/grafitel").c_str()), 0);
  ASSERT_TRUE(platform::WriteFileReplacing(
      t.dir + "/kestrune.ini",
      "[grafitel]\nEXE=" + BinPath("velloria") + " --data " + t.dir + "/data -photos " + t.mount + "/stall\n"));
  ChildProcess loader({t.dir + "/grafitel", "/s"}, t.dir, {"DISPLAY=" + t.Server().Name()});
  ASSERT_TRUE(WaitUntil([&] { return FileBytes(t.log).find("read /stall/") != std::string::npos; }))
      << "the renderer never read the photo";
  ASSERT_TRUE(WaitUntil([&] { return t.WindowTree().find("KESTRUNE") != std::string::npos; }));
  const auto start = std::chrono::steady_clock::now();
  if (byKey)
    RunOn(t.Server(), "xdotool key a");
  else
    loader.Signal(SIGTERM);
  const bool ended = loader.Wait(15000) == 0;
  const long ms = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  std::printf("the loader ended %ld ms after the %s\n", ms, byKey ? "key" : "signal");
  EXPECT_TRUE(ended);
  EXPECT_LT(ms, kEndContractMs);
  EXPECT_EQ(t.WindowTree().find("KESTRUNE"), std::string::npos) << "the cover stays";
}

TEST_F(VelloriaOnSlowFiles, UnderTheLoaderAKeyEndsTheRunAtOnceWhileAReaderIsHeldAgainstSigkill) {
  LoaderEndsWhileAReaderIsHeldAgainstSigkill(*this, true);
}

TEST_F(VelloriaOnSlowFiles, UnderTheLoaderSigtermEndsTheRunAtOnceWhileAReaderIsHeldAgainstSigkill) {
  LoaderEndsWhileAReaderIsHeldAgainstSigkill(*this, false);
}

}  // namespace
