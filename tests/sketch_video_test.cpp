// velloria-sketch's videos, checked with FFmpeg's own command-line programs:
// what ffprobe reports, frames ffmpeg extracts against the PNGs of the same
// options, and failures that must leave nothing behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/paths.h"
#include "tests/support/ppm.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace {

const std::string kPhoto = AssetPath("photos/chelsea_cat_451x300.jpg");

struct CommandRun {
  int status = -1;
  std::string out, err;
};

// The shell command's exit status and what it printed.
CommandRun Shell(const std::string& command) {
  const std::string out = ScratchDir() + "/video-out.txt", err = ScratchDir() + "/video-err.txt";
  const int status = std::system((command + " >" + out + " 2>" + err).c_str());
  CommandRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  platform::ReadWholeFile(out, &run.out);
  platform::ReadWholeFile(err, &run.err);
  return run;
}

CommandRun Sketch(const std::string& args) { return Shell(BinPath("velloria-sketch") + " " + args); }

// A fresh folder of its own for each test, removed afterwards.
class SketchVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ScratchDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(platform::MakeDirectories(dir_));
  }
  void TearDown() override { std::system(("chmod -R u+w " + dir_ + " && rm -rf " + dir_).c_str()); }
  std::string dir_;
};

// "key=value" lines of ffprobe's flat output.
std::map<std::string, std::string> Probe(const std::string& file) {
  const CommandRun run = Shell(
      "ffprobe -v error -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,pix_fmt:format=duration -of default=nw=1 " +
      file);
  std::map<std::string, std::string> values;
  std::size_t at = 0;
  while (at < run.out.size()) {
    std::size_t end = run.out.find('\n', at);
    if (end == std::string::npos) end = run.out.size();
    const std::string line = run.out.substr(at, end - at);
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    at = end + 1;
  }
  return values;
}

// The number after `label` in --stats output ("animation: 123 ticks").
int StatsNumber(const std::string& stats, const std::string& label) {
  const std::size_t at = stats.find(label);
  return at == std::string::npos ? -1 : std::atoi(stats.c_str() + at + label.size());
}

// Frame `index` of a video (-1: the last) or a picture file as rgb24 pixels.
PpmImage Frame(const std::string& file, int index, const std::string& ppm) {
  const std::string select = index < 0
                                 ? "-sseof -3 -i " + file + " -update 1"
                                 : "-i " + file + " -vf 'select=eq(n\\," + std::to_string(index) + ")' -frames:v 1";
  PpmImage image;
  EXPECT_EQ(Shell("ffmpeg -v error -y " + select + " -pix_fmt rgb24 " + ppm).status, 0) << file;
  EXPECT_TRUE(ReadPpm(ppm, &image)) << ppm;
  return image;
}

// The peak signal-to-noise ratio of b against a over the three channels.
double Psnr(const PpmImage& a, const PpmImage& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 0;
  double squares = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift : {0, 8, 16}) {
      const double d = static_cast<double>((a.pixels[i] >> shift) & 0xFF) - ((b.pixels[i] >> shift) & 0xFF);
      squares += d * d;
    }
  const double mse = squares / (3.0 * a.pixels.size());
  return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

TEST_F(SketchVideo, EachFormatHasItsCodecSizeAndLength) {
  const struct {
    const char* extension;
    const char* codec;
    const char* pixels;  // "" for a GIF's palette frames
    std::string options;
  } cases[] = {
      {"mp4", "h264", "yuv420p", "--speedup 4"},
      {"webm", "vp9", "yuv420p", "--speedup 3 --fps 24 --eraser"},
      {"gif", "gif", "", "--speedup 5 --fps 20 --pencil 00CA62"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    const std::string file = dir_ + "/drawing." + c.extension;
    const CommandRun run =
        Sketch("--seed 4 --size 160x120 --speed 100 --stats " + c.options + " " + kPhoto + " " + file);
    ASSERT_EQ(run.status, 0) << run.err;
    // The drawing's ticks, the 2 s hold and the eraser's ticks on the
    // frame clock: the video lasts whole frames up to their end.
    const int speedup = StatsNumber(c.options, "--speedup "),
              fps = c.options.find("--fps") != std::string::npos ? StatsNumber(c.options, "--fps ") : 30;
    const int ticksPerSecond = 10 * speedup;
    const int drawing = StatsNumber(run.out, "animation: ");
    const int eraser = c.options.find("--eraser") != std::string::npos ? StatsNumber(run.out, "eraser: ") : 0;
    ASSERT_GT(drawing, 10) << run.out;
    ASSERT_GE(eraser, 0) << run.out;
    const long long ticks = drawing + 2LL * ticksPerSecond + eraser;
    const long long frames = (ticks * fps + ticksPerSecond - 1) / ticksPerSecond;
    auto probed = Probe(file);
    EXPECT_EQ(probed["codec_name"], c.codec);
    EXPECT_EQ(probed["width"], "160");
    EXPECT_EQ(probed["height"], "120");
    if (*c.pixels) {
      EXPECT_EQ(probed["pix_fmt"], c.pixels);
    }
    EXPECT_NEAR(std::atof(probed["duration"].c_str()), static_cast<double>(frames) / fps, 1.0 / fps);
    // Progress to a file: a line at each tenth.
    for (int percent = 10; percent <= 100; percent += 10)
      EXPECT_NE(run.err.find(" " + std::to_string(percent) + " %"), std::string::npos) << percent << "\n" << run.err;
  }
  // The MP4's index stands before the frames, so that it plays while it downloads.
  std::string mp4;
  ASSERT_TRUE(platform::ReadWholeFile(dir_ + "/drawing.mp4", &mp4));
  EXPECT_LT(mp4.find("moov"), mp4.find("mdat"));
}

// Without --size a video is made for a full-HD screen: the picture fitted
// into 1920x1080, even sides; a GIF keeps the engine's size.
TEST_F(SketchVideo, DefaultVideoSizeIsThePictureFittedIntoFullHd) {
  const struct {
    const char* photo;
    const char* extension;
    const char* width;
    const char* height;
  } cases[] = {
      {"seeding_1920x1080.jpg", "mp4", "1920", "1080"},
      {"chelsea_cat_451x300.jpg", "webm", "1624", "1080"},
      {"astronaut_512.jpg", "mp4", "1080", "1080"},
      {"chelsea_cat_451x300.jpg", "gif", "451", "300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.photo) + " " + c.extension);
    const std::string file = dir_ + "/drawing." + c.extension;
    const CommandRun run =
        Sketch("--seed 4 --speed 100 --speedup 100 --fps 1 " + AssetPath("photos/") + c.photo + " " + file);
    ASSERT_EQ(run.status, 0) << run.err;
    auto probed = Probe(file);
    EXPECT_EQ(probed["width"], c.width);
    EXPECT_EQ(probed["height"], c.height);
  }
}

TEST_F(SketchVideo, LastMp4FrameIsThePngOfTheSameOptions) {
  for (const char* pencil : {"graphite", "random"}) {
    SCOPED_TRACE(pencil);
    const std::string options =
        std::string("--seed 11 --size 320x240 --speed 100 --speedup 10 --pencil ") + pencil + " ";
    ASSERT_EQ(Sketch(options + kPhoto + " " + dir_ + "/sketch.png").status, 0);
    const CommandRun run = Sketch(options + kPhoto + " " + dir_ + "/sketch.mp4");
    ASSERT_EQ(run.status, 0) << run.err;
    const PpmImage png = Frame(dir_ + "/sketch.png", 0, dir_ + "/png.ppm");
    const PpmImage last = Frame(dir_ + "/sketch.mp4", -1, dir_ + "/last.ppm");
    EXPECT_GE(Psnr(png, last), 35.0);
  }
}

// At 10 frames a second every tick is one frame: frame k shows the canvas
// after tick k + 1, as --frames DIR --every 1 writes it.
TEST_F(SketchVideo, FramesAreTheTicksOfFramesPngs) {
  const std::string options = "--seed 9 --size 200x150 --speed 100 --fps 10 --pencil 4F36E9 ";
  ASSERT_EQ(Sketch(options + "--frames " + dir_ + "/frames --every 1 " + kPhoto + " " + dir_ + "/sketch.gif").status,
            0);
  ASSERT_EQ(Sketch(options + kPhoto + " " + dir_ + "/sketch.webm").status, 0);
  for (int k : {2, 9, 20}) {
    SCOPED_TRACE(k);
    char name[32];
    std::snprintf(name, sizeof name, "/frames/frame-%05d.png", k);
    const PpmImage tick = Frame(dir_ + name, 0, dir_ + "/tick.ppm");
    // The pencil's shades and the paper are the GIF's palette: exact.
    const PpmImage gif = Frame(dir_ + "/sketch.gif", k, dir_ + "/gif.ppm");
    ASSERT_EQ(gif.pixels.size(), tick.pixels.size());
    EXPECT_TRUE(gif.pixels == tick.pixels);
    // VP9 in 4:2:0 at its constant quality: close, not exact.
    EXPECT_GE(Psnr(tick, Frame(dir_ + "/sketch.webm", k, dir_ + "/webm.ppm")), 28.0);
  }
}

// On a terminal (here one made by script(1)) the progress is a bar that
// redraws itself, with the time left.
TEST_F(SketchVideo, ProgressIsABarOnATerminal) {
  const CommandRun run = Shell("script -qec '" + BinPath("velloria-sketch") + " --seed 3 --size 160x120 " + kPhoto +
                               " " + dir_ + "/drawing.gif' /dev/null");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("\r"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("] 100 %"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" left"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("10 %\n"), std::string::npos) << "lines instead of a bar:\n" << run.out;
}

// An LD_PRELOAD library that answers every encoder lookup with "none".
std::string NoEncoders() { return "LD_PRELOAD=" + BinPath("libvelloria_no_encoders.so") + " "; }

TEST_F(SketchVideo, FailuresAreToldAndLeaveNothing) {
  const std::string locked = dir_ + "/locked";
  ASSERT_TRUE(platform::MakeDirectories(locked));
  chmod(locked.c_str(), 0555);
  // Root writes anywhere: the locked folder is tried as nobody then.
  const std::string asUser = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const struct {
    std::string prefix, args;
    int status;
    std::string named;  // in the message
  } cases[] = {
      {"", "drawing.avi", 2, ".png, .mp4, .webm, .gif"},
      {"", "drawing", 2, ".png, .mp4, .webm, .gif"},
      {"", "--size 161x120 drawing.mp4", 2, "even"},
      {"", "--icon 32 drawing.gif", 2, "--icon"},
      {asUser, "locked/drawing.mp4", 1, "Permission denied"},
      {"", "missing/drawing.webm", 1, "missing/drawing.webm"},
      {NoEncoders(), "drawing.mp4", 1, "libx264"},
      {NoEncoders(), "drawing.webm", 1, "libvpx-vp9"},
      {NoEncoders(), "drawing.gif", 1, "gif encoder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix + c.args);
    std::string args = c.args;
    const std::size_t last = args.find_last_of(' ');
    const std::string out = dir_ + "/" + args.substr(last == std::string::npos ? 0 : last + 1);
    args = (last == std::string::npos ? "" : args.substr(0, last + 1)) + kPhoto + " " + out;
    const CommandRun run =
        Shell("cd " + dir_ + " && " + c.prefix + BinPath("velloria-sketch") + " --seed 1 --size 64x48 " + args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(Entries(dir_), (std::set<std::string>{"locked"}));
    EXPECT_TRUE(Entries(locked).empty());
  }
}

// Ctrl-C while the encoder works: the half-made file beside the target goes
// and the command ends with the signal's status.
TEST_F(SketchVideo, InterruptedEncodingLeavesNoFile) {
  for (const char* name : {"drawing.webm", "drawing.mp4"}) {
    SCOPED_TRACE(name);
    ChildProcess sketch(
        {BinPath("velloria-sketch"), "--seed", "2", "--size", "1280x720", "--speed", "30", kPhoto, dir_ + "/" + name},
        dir_, {});
    // The file in progress grows beside its place.
    const std::string prefix = std::string(name) + ".";
    auto growing = [&] {
      for (const std::string& entry : Entries(dir_)) {
        struct stat st;
        if (entry.rfind(prefix, 0) == 0 && stat((dir_ + "/" + entry).c_str(), &st) == 0 && st.st_size > 0) return true;
      }
      return false;
    };
    ASSERT_TRUE(WaitUntil(growing, 60000));
    sketch.Signal(SIGINT);
    EXPECT_EQ(sketch.Wait(60000), 128 + SIGINT);
    EXPECT_TRUE(Entries(dir_).empty());
  }
}

}  // namespace
