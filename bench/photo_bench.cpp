// velloria_photo_bench: the renderer over folders of photos, run by hand.
//   start-up: from creating the window to the first strokes presented, over
//             a folder tree of 20,000 small photos and over one of 20,000
//             files that are not photos;
//   memory:   resident memory while 200 photos of 4000 x 3000 are prepared
//             one after another.
// The folders are made in /tmp (or the folder given) and left there.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "framework/clip_writer.h"
#include "framework/photo.h"
#include "platform/files.h"
#include "platform/headless/headless_display.h"
#include "renderer/main_window.h"
#include "renderer/playlist.h"

namespace {

// Looks for the line that begins with the field's name and a colon, so a longer name with the same
// beginning does not match. atol skips the blanks before the number and stops at the unit after
// it. Returns -1 when no line matches.
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  return -1;
}

bool Run(const std::string& command) {
  if (std::system(command.c_str()) == 0) return true;
  std::fprintf(stderr, "failed: %s\n", command.c_str());
  return false;
}

// `count` files named name<i>.ext in 100 subfolders, hard links of `source`.
bool MakeTree(const std::string& root, const std::string& source, const std::string& ext, int count) {
  // The last file to be made stands for the whole tree, so a later run skips the work. It lies in
  // folder 99 only because the counts used are multiples of 100: 20000 ends with 99/x19999 and 200
  // with 99/x199. Another count needs another folder here.
  if (platform::IsRegularFile(root + "/99/x" + std::to_string(count - 1) + "." + ext)) return true;
  for (int i = 0; i < count; ++i) {
    const std::string folder = root + "/" + std::to_string(i % 100);
    // The first 100 numbers meet each subfolder once, so every folder exists before the later
    // files are linked into it.
    if (i < 100 && !platform::MakeDirectories(folder)) return false;
    const std::string target = folder + "/x" + std::to_string(i) + "." + ext;
    // A link that fails because its target is there already, as after an interrupted run, counts
    // as made.
    if (link(source.c_str(), target.c_str()) != 0 && !platform::IsRegularFile(target)) return false;
  }
  return true;
}

// Stops the run on the tick that first presents strokes.
class FirstStroke : public ORendererWindow {
 public:
  using ORendererWindow::ORendererWindow;
  // The renderer's own tick goes first, so the state tested is the one this tick left behind;
  // testing before it would end the run a tick late.
  void OnTick(int elapsed) override {
    ORendererWindow::OnTick(elapsed);
    if (drawState == DrawState::Drawing) PostQuit(0);
  }
};

// Returns the wall time from making the playlist to the end of the window's run, or -1 when the
// data folder cannot be entered or the window cannot be created. The display is replaced before
// the clock starts, so making it is not counted. The time is worked out before the window and the
// playlist are destroyed, so their clean-up is not counted either.
double StartUpMs(const std::string& data, const std::string& photos) {
  auto display = std::make_unique<platform::HeadlessDisplay>(1024, 768);
  display->SetClockStepPerPeek(10);
  platform::SetDefaultDisplay(std::move(display));
  if (chdir(data.c_str()) != 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  OPlaylist playlist(data + "/clp");
  FirstStroke window(&playlist);
  window.photoFolderOption = photos;
  if (!window.Create("Velloria Grafitel", "OWindow", 800, 600, 1)) return -1;
  window.SetTickInterval(1);
  window.Run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string work = argc > 1 ? argv[1] : "/tmp/velloria-photo-bench";
  const std::string small = work + "/small.jpg", large = work + "/large.jpg", note = work + "/note.txt";
  platform::MakeDirectories(work + "/data/clp");
  // The two pictures are drawn only when their files are missing, so only the first run in a work
  // folder needs the convert program.
  if (!platform::IsRegularFile(small) &&
      !Run("/usr/bin/convert -size 160x120 gradient:white-black -fill gray30 -draw 'circle 80,60 80,20' " + small))
    return 1;
  if (!platform::IsRegularFile(large) &&
      !Run("/usr/bin/convert -size 4000x3000 gradient:white-black -fill gray20 -draw 'circle 2000,1500 2000,400' "
           "-attenuate 0.3 +noise Gaussian -quality 90 " +
           large))
    return 1;
  platform::WriteFileReplacing(note, "not a photo\n");
  if (!MakeTree(work + "/small-photos", small, "jpg", 20000) || !MakeTree(work + "/no-photos", note, "txt", 20000) ||
      !MakeTree(work + "/large-photos", large, "jpg", 200))
    return 1;
  // The clip folder holds one picture, the small photo as a clip.
  OBitmap picture;
  std::string error;
  if (!ReadPhoto(small, OPhotoRequest(), &picture, nullptr, &error)) return 1;
  OClipWriter clip;
  clip.AddRawImage(picture, false);
  if (!clip.Save(work + "/data/clp/one.clp")) return 1;

  std::printf("start-up to the first strokes (1024 x 768, headless):\n");
  std::printf("  20,000 small photos in 100 folders: %8.1f ms\n", StartUpMs(work + "/data", work + "/small-photos"));
  std::printf("  20,000 files that are not photos in 100 folders: %8.1f ms\n",
              StartUpMs(work + "/data", work + "/no-photos"));
  std::printf("  no photo folder: %8.1f ms\n", StartUpMs(work + "/data", ""));
  std::printf("  a folder tree of 20,000 files that are not photos, scanned: ");
  // Times the folder walk by itself, with no window, to set beside the start-up over the same
  // tree.
  const auto scanStart = std::chrono::steady_clock::now();
  const std::size_t found = platform::ListFilesRecursively(work + "/no-photos", {".jpg", ".jpeg", ".png"}).size();
  std::printf("%.1f ms, %zu photos\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - scanStart).count(), found);

  std::printf("memory while preparing 200 photos of 4000 x 3000:\n");
  // The windows of the start-up runs were locals of StartUpMs and are gone by now, so the default
  // display can be replaced again. This one keeps its default clock step.
  auto display = std::make_unique<platform::HeadlessDisplay>(1024, 768);
  platform::SetDefaultDisplay(std::move(display));
  if (chdir((work + "/data").c_str()) != 0) return 1;
  OPlaylist playlist(work + "/data/clp");
  ORendererWindow window(&playlist);
  window.photoFolderOption = work + "/large-photos";
  if (!window.Create("Velloria Grafitel", "OWindow", 800, 600, 1)) return 1;
  std::printf("  before the first: RSS %ld kB\n", StatusKb("VmRSS"));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 1; i <= 200; ++i) {
    // Called directly, without the window's loop, so that pictures follow each other with no wait
    // for ticks between them.
    window.StartPicture();
    // VmHWM is the highest resident size of the whole process so far, so the peak also covers the
    // start-up runs above; VmRSS is the size at this moment.
    if (i == 1 || i == 10 || i == 50 || i == 100 || i == 150 || i == 200)
      std::printf("  after %3d: RSS %ld kB, peak %ld kB\n", i, StatusKb("VmRSS"), StatusKb("VmHWM"));
  }
  // The divisor is the number of rounds in the loop above and must change with it.
  std::printf("  %.0f ms a photo (read, decoded, turned, scaled, prepared)\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 200);
  return 0;
}
