// The installed programs as a person meets them on a desktop: installed with
// `cmake --install` into a temporary root and run from an unrelated folder
// with a home, settings and data folders of their own; started by the X
// screen-saver daemon; and packed as a Debian package.
#include <dirent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/clip.h"
#include "platform/files.h"
#include "platform/user_folders.h"
#include "tests/support/paths.h"
#include "tests/support/wait.h"
#include "tests/support/process.h"
#include "tests/support/screen.h"
#include "tests/support/xvfb_fixture.h"

namespace {

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Installed : public OnXvfb<1024, 768> {
 protected:
  static void SetUpTestSuite() {
    // Readable by everyone: the screen-saver daemon runs as another user.
    root = MakeScratchFolder("velloria-install");
    chmod(root.c_str(), 0755);
    installed = Shell("DESTDIR=" + root + "/dest " CMAKE_COMMAND " --install " VELLORIA_BUILD_DIR " --prefix /usr >" +
                      root + "/install.log 2>&1") == 0;
    OnXvfb::SetUpTestSuite();
  }
  void SetUp() override {
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(installed) << "see " << root << "/install.log";
    OnXvfb::SetUp();
    if (HasFatalFailure()) return;
    platform::MakeDirectories(Elsewhere());
  }

  static std::string Bin(const std::string& name) { return root + "/dest/usr/bin/" + name; }
  static std::string Share(const std::string& name) { return root + "/dest/usr/share/" + name; }
  // A folder that has nothing to do with the programs.
  static std::string Elsewhere() { return root + "/elsewhere"; }
  static std::string ConfigHome() { return root + "/config"; }
  std::vector<std::string> UserEnvironment() const {
    return {"DISPLAY=" + server->Name(), "HOME=" + root + "/home", "XDG_CONFIG_HOME=" + ConfigHome(),
            "XDG_DATA_HOME=" + root + "/data"};
  }

  PpmImage Screen() {
    PpmImage image;
    ReadScreen(server->Name(), &image);
    return image;
  }
  // Pixels of pencil strokes (off the paper colour by a clear margin) outside
  // the intro picture, which lies in the middle of the screen: a sketch of
  // the pictures is drawn there. 0 unless most of the screen is paper (a
  // black screen is all "off paper").
  int SketchPixels() {
    const PpmImage screen = Screen();
    int strokes = 0, paper = 0;
    for (int y = 0; y < screen.height; ++y)
      for (int x = 0; x < screen.width; ++x) {
        const int off = ChannelDistance(screen.At(x, y), kPaper);
        paper += off <= 8;
        const bool inIntro =
            x >= kIntroLeft && x < kIntroLeft + kIntroWidth && y >= kIntroTop && y < kIntroTop + kIntroHeight;
        strokes += off > 50 && !inIntro;
      }
    return paper * 10 > screen.width * screen.height * 3 ? strokes : 0;
  }
  static constexpr std::uint32_t kPaper = 0xE4D5C2;
  static constexpr int kIntroWidth = 640, kIntroHeight = 240;
  static constexpr int kIntroLeft = (1024 - kIntroWidth) / 2, kIntroTop = (768 - kIntroHeight) / 2;
  // Processes running the installed renderer.
  static int RendererProcesses() { return ProcessesRunning(Bin("velloria")); }

  // A folder of the test's root that the ordinary user owns when the tests
  // run as root (the screen-saver daemons run as that user then).
  static std::string UsersFolder(const std::string& name) {
    const std::string folder = root + "/" + name;
    platform::MakeDirectories(folder);
    const passwd* nobody = getpwnam("nobody");
    const group* nogroup = getgrnam("nogroup");
    if (getuid() == 0 && nobody && nogroup) {
      EXPECT_EQ(chown(folder.c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
    }
    return folder;
  }

  static std::string root;
  static bool installed;
};
std::string Installed::root;
bool Installed::installed = false;

TEST_F(Installed, RendererFromAnUnrelatedFolderShowsTheIntroThenTheInstalledPictures) {
  OClip intro;
  ASSERT_TRUE(intro.Load((Share("velloria/intro.clp")).c_str()));
  const OBitmap* image = intro.FirstImage();
  ASSERT_NE(image, nullptr);
  ChildProcess p({Bin("velloria")}, Elsewhere(), UserEnvironment());
  // The intro, pixel for pixel, in the middle of the screen.
  ASSERT_EQ(intro.width, kIntroWidth);
  ASSERT_EQ(intro.height, kIntroHeight);
  const int left = kIntroLeft, top = kIntroTop;
  auto introShown = [&] {
    const PpmImage screen = Screen();
    if (screen.pixels.empty()) return false;
    int same = 0, compared = 0;
    for (int y = 0; y < image->Height(); y += 3)
      for (int x = 0; x < image->Width(); x += 3) {
        const int c = image->PixelAt(x, y);
        if (c == image->colorKey) continue;
        ++compared;
        same +=
            screen.pixels[static_cast<std::size_t>(top + y) * screen.width + left + x] == static_cast<std::uint32_t>(c);
      }
    return compared > 100 && same * 100 >= compared * 95;
  };
  EXPECT_TRUE(WaitUntil(introShown, 20000)) << "no intro picture on the screen";
  EXPECT_TRUE(WaitUntil([&] { return SketchPixels() > 1000; }, 60000)) << "no sketch from the installed pictures";
  EXPECT_TRUE(p.Running());
  ASSERT_EQ(RunOn(*server, "xdotool key space"), 0);
  EXPECT_EQ(p.Wait(10000), 0);
  // The renderer reads and writes nothing of its own in the user's folders
  // or in the folder it was started in.
  EXPECT_FALSE(platform::PathExists(ConfigHome()));
  EXPECT_TRUE(std::filesystem::is_empty(Elsewhere())) << "nothing in the start folder";
}

TEST_F(Installed, SettingsWindowSavesToTheUsersFolderAndTheNextRunDrawsWithThem) {
  ChildProcess setup({Bin("velloria_setup")}, Elsewhere(), UserEnvironment());
  // The window opens centred, its client area at (312, 209); its title band is dark graphite.
  auto at = [](int x, int y) { return std::to_string(312 + x) + " " + std::to_string(209 + y); };
  ASSERT_TRUE(WaitUntil(
      [&] {
        const PpmImage s = Screen();
        return !s.pixels.empty() && s.pixels[static_cast<std::size_t>(209 + 5) * s.width + 312 + 5] == 0x3A3633u;
      },
      20000))
      << "no settings window";
  // "One colour", then the red cell of the palette.
  for (const std::string& point : {at(35, 189), at(184 + 8 + 29 * 3, 114 + 11 + 29)})
    ASSERT_EQ(RunOn(*server, "xdotool mousemove " + point + " click 1"), 0);
  ASSERT_EQ(RunOn(*server, "xdotool key Escape"), 0);
  ASSERT_EQ(setup.Wait(10000), 0);
  std::string saved;
  ASSERT_TRUE(platform::ReadWholeFile(ConfigHome() + "/velloria/velloria.ini", &saved));
  EXPECT_EQ(saved, "Contrast=28\r\nDrawSpeed=60\r\nPencilColor=16646144\r\nPencilType=1\r\n");
  EXPECT_FALSE(platform::PathExists(Elsewhere() + "/velloria.ini"));
  EXPECT_FALSE(platform::PathExists(Share("velloria/velloria.ini")));

  // The renderer started anywhere now draws with the red pencil.
  ChildProcess renderer({Bin("velloria")}, Elsewhere(), UserEnvironment());
  auto redPixels = [&] {
    int count = 0;
    for (std::uint32_t p : Screen().pixels)
      count += ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 110 && (p & 0xFF) < 110;
    return count;
  };
  EXPECT_TRUE(WaitUntil([&] { return redPixels() > 2000; }, 60000)) << "no red strokes";
  ASSERT_EQ(RunOn(*server, "xdotool key space"), 0);
  EXPECT_EQ(renderer.Wait(10000), 0);
}

// The value of `attribute` in the first element of `xml` that starts with
// `element` ("<number id=\"speed\""); "" when there is none.
std::string XmlAttribute(const std::string& xml, const std::string& element, const std::string& attribute) {
  const std::size_t at = xml.find(element);
  if (at == std::string::npos) return "";
  const std::size_t close = xml.find('>', at);
  const std::size_t name = xml.find(" " + attribute + "=\"", at);
  if (name == std::string::npos || name > close) return "";
  const std::size_t value = name + attribute.size() + 3;
  return xml.substr(value, xml.find('"', value) - value);
}

// The command-line arguments of a running process, blank-separated.
std::string CommandLineOf(int pid) {
  std::string text;
  platform::ReadWholeFile("/proc/" + std::to_string(pid) + "/cmdline", &text);
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

// The programs line as the daemon's dialog writes it from the installed
// velloria.xml, with a speed of 30, a photo folder and the date chosen: a widget
// writes its argument unless it stands at its default.
TEST_F(Installed, ScreenSaverDaemonShowsOurStrokesAndLeavesNoRendererBehind) {
  ASSERT_TRUE(platform::PathExists("/usr/bin/xscreensaver")) << "scripts/setup.sh installs xscreensaver";
  std::string xml;
  ASSERT_TRUE(platform::ReadWholeFile(Share("xscreensaver/config/velloria.xml"), &xml));
  std::string line = Bin("velloria") + " " + XmlAttribute(xml, "<command", "arg");
  const std::string speed = "<number id=\"speed\"";
  ASSERT_LE(std::stoi(XmlAttribute(xml, speed, "low")), 30);
  ASSERT_NE(XmlAttribute(xml, speed, "default"), "30") << "30 would write no argument";
  std::string speedArg = XmlAttribute(xml, speed, "arg");
  speedArg.replace(speedArg.find('%'), 1, "30");
  std::string photosArg = XmlAttribute(xml, "<file id=\"photos\"", "arg");
  ASSERT_NE(photosArg.find('%'), std::string::npos) << "no photo-folder field";
  // The one photo of the folder is the only picture: the data folder holds none.
  const std::string photos = UsersFolder("daemon-photos"), noPictures = UsersFolder("daemon-data");
  ASSERT_EQ(Shell("cp " + AssetPath("photos/astronaut_512.jpg") + " " + photos + " && chmod 644 " + photos + "/*"), 0);
  photosArg.replace(photosArg.find('%'), 1, photos);
  // The date box ticked: the renderer takes the option (the photo has no date).
  const std::string showDateArg = XmlAttribute(xml, "<boolean id=\"showdate\"", "arg-set");
  ASSERT_EQ(showDateArg, "-show-date");
  line += " " + speedArg + " " + photosArg + " " + showDateArg + " --data " + noPictures;

  // The daemon refuses to start programs as root: it runs as nobody then.
  const std::string home = UsersFolder("daemon-home");
  const bool asRoot = getuid() == 0;
  ASSERT_TRUE(platform::WriteFileReplacing(home + "/.xscreensaver",
                                           "timeout: 0:30:00\n"
                                           "lock: False\n"
                                           "fade: False\n"
                                           "unfade: False\n"
                                           "splash: False\n"
                                           "dpmsEnabled: False\n"
                                           "mode: one\n"
                                           "selected: 0\n"
                                           "programs: \\\n"
                                           "  \"Velloria Grafitel\" " +
                                               line + " \\n\\\n"));
  chmod((home + "/.xscreensaver").c_str(), 0644);
  std::vector<std::string> argv = {"/usr/bin/xscreensaver", "-no-splash", "-verbose"};
  if (asRoot) argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
  ChildProcess daemon(argv, home,
                      {"DISPLAY=" + server->Name(), "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                       "XDG_DATA_HOME=" + home + "/.local/share"});
  ASSERT_TRUE(WaitUntil([&] { return RunOn(*server, "xscreensaver-command -activate >/dev/null 2>&1") == 0; }, 60000))
      << "the daemon does not answer";
  EXPECT_TRUE(WaitUntil([&] { return SketchPixels() > 1000; }, 60000))
      << "no strokes of the photo on the daemon's window";
  EXPECT_GE(RendererProcesses(), 1);
  for (const int pid : ProcessesRunningProgram(Bin("velloria"))) {
    EXPECT_NE(CommandLineOf(pid).find(" -speed 30 -photos " + photos + " "), std::string::npos) << CommandLineOf(pid);
  }
  ASSERT_EQ(RunOn(*server, "xscreensaver-command -deactivate >/dev/null 2>&1"), 0);
  EXPECT_TRUE(WaitUntil([] { return RendererProcesses() == 0; }, 20000)) << "a renderer outlived the screen saver";
  RunOn(*server, "xscreensaver-command -exit >/dev/null 2>&1");
  daemon.Wait(10000);
}

// The processes of a mount namespace ("mnt:[N]"); with a name, only those
// whose command is that name.
std::vector<int> ProcessesIn(const std::string& mountNamespace, const std::string& name = "") {
  std::vector<int> pids;
  DIR* proc = opendir("/proc");
  while (dirent* e = proc ? readdir(proc) : nullptr) {
    const int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    char target[256];
    const std::string ns = "/proc/" + std::string(e->d_name) + "/ns/mnt";
    const ssize_t n = readlink(ns.c_str(), target, sizeof target - 1);
    if (n <= 0 || std::string(target, n) != mountNamespace) continue;
    std::string command;
    if (!name.empty() &&
        (!platform::ReadWholeFile("/proc/" + std::string(e->d_name) + "/comm", &command) || command != name + "\n"))
      continue;
    pids.push_back(pid);
  }
  if (proc) closedir(proc);
  return pids;
}

// Debian's other screen-saver daemon, mate-screensaver, lists the desktop
// entry and runs only programs of the hack folders it searches. It sees the
// installed tree as the package lays it out: the tree is laid over /usr in a
// mount namespace of its own, so that nothing on the machine changes. It
// runs as an ordinary user on a private session bus, the theme set to ours.
TEST_F(Installed, MateScreenSaverShowsOurStrokesAndLeavesNoRendererBehind) {
  ASSERT_TRUE(platform::PathExists("/usr/bin/mate-screensaver")) << "scripts/setup.sh installs mate-screensaver";
  const std::string overlay = "mount -t overlay overlay -o lowerdir=" + root + "/dest/usr:/usr /usr";
  if (getuid() != 0 || Shell("unshare --mount --propagation private sh -c '" + overlay + "' 2>/dev/null") != 0)
    GTEST_SKIP() << "cannot lay the installed tree over /usr here (it takes root and mount namespaces)";
  const std::string home = UsersFolder("mate-home");
  ASSERT_TRUE(
      platform::WriteFileReplacing(root + "/mate-session.sh",
                                   "gsettings set org.mate.screensaver mode single &&\n"
                                   "gsettings set org.mate.screensaver themes \"['screensavers-velloria']\" &&\n"
                                   "gsettings set org.mate.screensaver lock-enabled false &&\n"
                                   "echo \"$DBUS_SESSION_BUS_ADDRESS\" > \"$HOME/bus\" &&\n"
                                   "exec mate-screensaver --no-daemon\n"));
  chmod((root + "/mate-session.sh").c_str(), 0644);
  ChildProcess daemon(
      {"/usr/bin/unshare", "--mount", "--propagation", "private", "sh", "-c",
       overlay + " && exec setpriv --reuid=nobody --regid=nogroup --clear-groups dbus-run-session -- sh " + root +
           "/mate-session.sh >" + root + "/mate.log 2>&1"},
      home,
      {"DISPLAY=" + server->Name(), "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
       "XDG_DATA_HOME=" + home + "/.local/share"});
  // Whatever the session starts (the bus, the settings service, the daemon,
  // the renderer) lives in that namespace: all of it ends with the test,
  // pass or fail.
  struct EndOfNamespace {
    std::string name;
    ~EndOfNamespace() {
      if (!name.empty())
        for (const int pid : ProcessesIn(name)) kill(pid, SIGKILL);
    }
  } session;
  auto mountNamespaceOf = [](int pid) {
    char link[256];
    const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/ns/mnt").c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, n) : std::string();
  };
  ASSERT_TRUE(WaitUntil([&] {
    session.name = mountNamespaceOf(daemon.pid());
    return !session.name.empty() && session.name != mountNamespaceOf(getpid());
  }));
  const std::string mountNamespace = session.name;
  auto log = [&] {
    std::string text;
    platform::ReadWholeFile(root + "/mate.log", &text);
    return "the daemon's log:\n" + text;
  };
  std::string bus;
  ASSERT_TRUE(WaitUntil([&] { return platform::ReadWholeFile(home + "/bus", &bus) && !bus.empty(); }, 60000))
      << "no session bus; " << log();
  bus.erase(bus.find_last_not_of('\n') + 1);
  auto command = [&](const std::string& what) {
    return RunOn(*server, "DBUS_SESSION_BUS_ADDRESS='" + bus +
                              "' setpriv --reuid=nobody --regid=nogroup --clear-groups mate-screensaver-command " +
                              what + " >/dev/null 2>&1");
  };

  EXPECT_TRUE(WaitUntil([&] { return command("--activate") == 0; }, 60000)) << "the daemon does not answer; " << log();
  EXPECT_TRUE(WaitUntil([&] { return SketchPixels() > 1000; }, 60000))
      << "no strokes on the daemon's window; " << log();
  EXPECT_GE(ProcessesIn(mountNamespace, "velloria").size(), 1u);
  EXPECT_EQ(command("--deactivate"), 0);
  EXPECT_TRUE(WaitUntil([&] { return ProcessesIn(mountNamespace, "velloria").empty(); }, 20000))
      << "a renderer outlived the screen saver";
  command("--exit");
  EXPECT_GE(daemon.Wait(20000), 0) << "the daemon did not end";
}

// The installed loader finds the configuration installed with the data
// (nothing is written beside it) and runs the renderer until a key.
TEST_F(Installed, LoaderRunsTheInstalledRendererAndStopsOnAKey) {
  EXPECT_FALSE(platform::PathExists(Bin("kestrune.ini")));
  ChildProcess loader({Bin("grafitel"), "/s"}, Elsewhere(), UserEnvironment());
  EXPECT_TRUE(WaitUntil([&] { return SketchPixels() > 1000; }, 60000)) << "no strokes under the loader";
  EXPECT_GE(RendererProcesses(), 1);
  ASSERT_EQ(RunOn(*server, "xdotool key space"), 0);
  EXPECT_EQ(loader.Wait(15000), 0);
  EXPECT_TRUE(WaitUntil([] { return RendererProcesses() == 0; }, 10000)) << "the renderer outlived the loader";
}

// A loader with no configuration anywhere says which files it looked for.
TEST_F(Installed, LoaderWithoutConfigurationNamesTheFilesItLookedFor) {
  const std::string lonely = root + "/lonely/bin";
  platform::MakeDirectories(lonely);
  ASSERT_EQ(Shell("cp " + Bin("grafitel") + " " + lonely + "/grafitel"), 0);
  const std::string said =
      CaptureOutput("cd " + Elsewhere() + " && DISPLAY=" + server->Name() + " " + lonely + "/grafitel /c 2>&1");
  EXPECT_EQ(said, "grafitel: no configuration to read: looked for " + lonely + "/kestrune.ini, " + root +
                      "/lonely/share/velloria/kestrune.ini\n");
}

// The uninstall target takes back an install into a fresh prefix: its
// files, and the folders it made, while those that were there stay.
TEST_F(Installed, UninstallTargetLeavesThePrefixAsItWas) {
  const std::string prefix = root + "/prefix";
  platform::MakeDirectories(prefix + "/share/man");
  ASSERT_TRUE(platform::WriteFileReplacing(prefix + "/share/doc-of-another", "x"));
  const std::string list = "cd " + prefix + " && find . | sort";
  const std::string before = CaptureOutput(list);
  ASSERT_EQ(Shell(CMAKE_COMMAND " --install " VELLORIA_BUILD_DIR " --prefix " + prefix + " >" + root +
                  "/prefix-install.log 2>&1"),
            0);
  EXPECT_TRUE(platform::PathExists(prefix + "/bin/velloria"));
  EXPECT_TRUE(platform::PathExists(prefix + "/share/man/man1/velloria.1.gz"));
  ASSERT_EQ(Shell(CMAKE_COMMAND " --build " VELLORIA_BUILD_DIR " --target uninstall >" + root + "/uninstall.log 2>&1"),
            0)
      << "see " << root << "/uninstall.log";
  EXPECT_EQ(CaptureOutput(list), before);
}

// The packages a package's Depends pull in, recursively, as apt sees them
// from Debian's archive (whatever this machine has installed).
std::vector<std::string> DependencyClosure(const std::string& deb) {
  std::string depends = CaptureOutput("dpkg-deb -f " + deb + " Depends");
  std::string names;
  for (std::size_t at = 0; at < depends.size();) {
    const std::size_t end = std::min(depends.find_first_of(",|", at), depends.size());
    std::string item = depends.substr(at, end - at);
    item = item.substr(0, item.find('('));
    item.erase(0, item.find_first_not_of(" \n"));
    item.erase(item.find_last_not_of(" \n") + 1);
    if (!item.empty()) names += " " + item;
    at = end + 1;
  }
  const std::string listed = CaptureOutput(
      "apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts "
      "--no-breaks --no-replaces --no-enhances" +
      names + " 2>/dev/null | grep -v '^ ' | sort -u");
  std::vector<std::string> packages;
  for (std::size_t at = 0; at < listed.size();) {
    const std::size_t end = std::min(listed.find('\n', at), listed.size());
    if (end > at && listed[at] != '<') packages.push_back(listed.substr(at, end - at));
    at = end + 1;
  }
  return packages;
}

bool HasFFmpeg(const std::vector<std::string>& packages) {
  return std::any_of(packages.begin(), packages.end(), [](const std::string& p) {
    return p.rfind("libavcodec", 0) == 0 || p.rfind("libavformat", 0) == 0 || p.rfind("libswscale", 0) == 0;
  });
}

// Two packages: `velloria` with everything but velloria-sketch, which alone
// links FFmpeg's libraries and comes in `velloria-tools`.
TEST_F(Installed, DebianPackagesListTheirDependenciesAndFilesAndTheirProgramsRun) {
  const std::string out = root + "/package";
  ASSERT_EQ(Shell(CPACK_COMMAND " --config " VELLORIA_BUILD_DIR "/CPackConfig.cmake -B " + out + " >" + root +
                  "/cpack.log 2>&1"),
            0)
      << "see " << root << "/cpack.log";
  const std::string version = VELLORIA_VERSION "-1";
  const std::string deb = out + "/velloria_" + version + "_amd64.deb",
                    tools = out + "/velloria-tools_" + version + "_amd64.deb";
  EXPECT_EQ(platform::ListFilesWithExtension(out, ".deb").size(), 2u);
  for (const std::string& package : {deb, tools}) {
    struct stat st;
    ASSERT_EQ(stat(package.c_str(), &st), 0) << package;
    const std::vector<std::string> closure = DependencyClosure(package);
    std::printf("%s: %lld bytes, %zu packages with its dependencies\n", package.c_str(),
                static_cast<long long>(st.st_size), closure.size());
    EXPECT_EQ(HasFFmpeg(closure), package == tools) << package;
    // Maintainer and home page from the build's settings.
    EXPECT_EQ(
        CaptureOutput("dpkg-deb -f " + package + " Maintainer Homepage"),
        "Maintainer: Velloria Grafitel <velloria@velloria.example>\nHomepage: https://velloria.example/grafitel\n");
    // Debian's own checks: no error or warning from lintian, pedantic (its
    // informational and pedantic notes are allowed). (Its temporary files
    // go to our folder: it leaves some behind.)
    const std::string lint = CaptureOutput("TMPDIR=" + root + " lintian --pedantic " + package + " 2>&1");
    for (const char* level : {"\nE: ", "\nW: "}) EXPECT_FALSE(Contains("\n" + lint, level)) << lint;
  }

  const std::string info = CaptureOutput("dpkg-deb --info " + deb);
  EXPECT_TRUE(Contains(info, "Package: velloria\n")) << info;
  // Computed from the programs' libraries.
  for (const char* library : {"libc6", "libstdc++6", "libx11-6", "libxext6", "libjpeg62-turbo", "libpng16-16",
                              "libfreetype6", "libfontconfig1"})
    EXPECT_TRUE(Contains(info, library)) << library << " missing from\n" << info;
  // The settings window's web page opens through xdg-open.
  EXPECT_TRUE(Contains(info, "Recommends: fonts-liberation, xdg-utils")) << info;

  const std::string contents = CaptureOutput("dpkg-deb --contents " + deb);
  for (const char* path :
       {"./usr/share/velloria/intro.clp", "./usr/share/velloria/sclps/mnbck.clp",
        "./usr/share/velloria/clp/chelsea_cat_451x300.clp", "./usr/share/applications/velloria_setup.desktop",
        "./usr/share/applications/screensavers/velloria.desktop", "./usr/share/xscreensaver/config/velloria.xml",
        "./usr/share/icons/hicolor/48x48/apps/velloria.png", "./usr/share/icons/hicolor/256x256/apps/velloria.png",
        "./usr/share/velloria/kestrune.ini", "./usr/share/velloria/velloria-idle.desktop",
        "./usr/libexec/xscreensaver/velloria -> ../../bin/velloria", "./usr/share/doc/velloria/copyright",
        "./usr/share/doc/velloria/changelog.Debian.gz"})
    EXPECT_TRUE(Contains(contents, path)) << path;
  // Every program has its manual page, in its package.
  const std::string toolsContents = CaptureOutput("dpkg-deb --contents " + tools);
  for (const char* program :
       {"velloria", "velloria_setup", "grafitel", "velloria-clip", "velloria-sketch", "velloria-idle"}) {
    const bool isTool = std::string(program) == "velloria-sketch";
    for (const std::string& file :
         {std::string("./usr/bin/") + program + "\n", std::string("./usr/share/man/man1/") + program + ".1.gz"}) {
      EXPECT_EQ(Contains(contents, file), !isTool) << file;
      EXPECT_EQ(Contains(toolsContents, file), isTool) << file;
    }
  }

  // The copyright file in Debian's machine-readable form: our files under
  // the MIT licence, each photograph under its own.
  const std::string unpacked = root + "/unpacked";
  ASSERT_EQ(Shell("dpkg-deb -x " + deb + " " + unpacked + " && dpkg-deb -x " + tools + " " + unpacked), 0);
  std::string copyright;
  ASSERT_TRUE(platform::ReadWholeFile(unpacked + "/usr/share/doc/velloria/copyright", &copyright));
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  EXPECT_TRUE(Contains(copyright, "\nFiles: *\nCopyright: 2026 the Velloria Grafitel developers\nLicense: MIT\n"));
  EXPECT_TRUE(Contains(copyright, "\nFiles: assets/photos/seeding_1920x1080.jpg\n"));
  std::string changelog = CaptureOutput("zcat " + unpacked + "/usr/share/doc/velloria/changelog.Debian.gz");
  EXPECT_EQ(changelog.rfind("velloria (" + version + ") ", 0), 0u) << changelog;
  EXPECT_TRUE(Contains(changelog, "Wayland")) << changelog;

  for (const char* program : {"velloria", "velloria-sketch"}) {
    const std::string help = CaptureOutput("cd " + Elsewhere() + " && " + unpacked + "/usr/bin/" + program + " --help");
    EXPECT_EQ(help.rfind(std::string("usage: ") + program, 0), 0u) << help;
  }
  for (const char* entry : {"applications/velloria_setup.desktop", "applications/screensavers/velloria.desktop",
                            "velloria/velloria-idle.desktop"})
    EXPECT_EQ(CaptureOutput("desktop-file-validate --no-hints " + unpacked + "/usr/share/" + entry + " 2>&1; echo $?"),
              "0\n")
        << entry;
}

}  // namespace
