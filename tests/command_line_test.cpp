// The programs' command lines: what each refuses, with which message and
// exit status, before it opens a window or reads a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/user_folders.h"
#include "tests/support/paths.h"
#include "tests/support/xvfb.h"

namespace {

// The first line the program writes on stderr, and its exit status.
std::string FirstErrorLine(const std::string& program, const std::string& args, int* status) {
  // The order of the redirections matters: stderr is first sent to the captured pipe, then stdout
  // alone is thrown away. Without DISPLAY, a program that got as far as opening a window would
  // fail with some other message.
  const std::string command =
      "env -u DISPLAY " + BinPath(program) + " " + args + " 2>&1 >/dev/null; echo \"status $?\"";
  const std::string out = CaptureOutput(command);
  // The search runs from the end because the program's own text may contain the same word. The
  // status is -1 when the line is missing.
  const std::size_t last = out.rfind("status ");
  *status = last == std::string::npos ? -1 : std::stoi(out.substr(last + 7));
  return out.substr(0, out.find('\n'));
}

TEST(CommandLine, EachProgramNamesWhatItRefusesAndEndsWith2) {
  struct Case {
    const char* program;
    const char* args;
    const char* told;  // after "PROGRAM: "
  };
  // The numeric cases sit just outside their ranges, such as 29 and 101 for 30..100. velloria
  // takes its options with one dash or two, while velloria-sketch knows them with two only, so
  // there -speed is an unknown option. For velloria the first bad argument decides, even with
  // --help after it.
  const Case cases[] = {
      {"velloria", "-speed 29", "-speed wants 30..100"},
      {"velloria", "--speed 101", "-speed wants 30..100"},
      {"velloria", "-contrast 33", "-contrast wants 24..32"},
      {"velloria", "--contrast", "--contrast needs a value"},
      {"velloria", "-pencil blue", "-pencil wants graphite, random or RRGGBB"},
      {"velloria", "-window-id 0", "not a window id: 0"},
      {"velloria", "-speed -h", "-speed wants 30..100"},  // a value is taken whatever it is
      {"velloria", "-root x", "unknown argument x"},
      {"velloria", "--h", "unknown argument --h"},
      {"velloria", "-frobnicate --help", "unknown argument -frobnicate"},
      {"velloria_setup", "--data", "unknown argument --data"},
      {"velloria_setup", "-help", "unknown argument -help"},
      {"velloria_setup", "-data /nowhere x", "unknown argument x"},
      {"velloria-sketch", "--contrast", "--contrast wants 24..32"},
      {"velloria-sketch", "--speed 20 a b", "--speed wants 30..100"},
      {"velloria-sketch", "--size", "--size needs a value"},
      {"velloria-sketch", "--size 10x10", "--size wants WxH, each 16..16384, not 10x10"},
      {"velloria-sketch", "--seed x", "--seed wants a number 0..4294967295, not x"},
      {"velloria-sketch", "--pencil zz a b", "--pencil wants graphite, random or RRGGBB, not zz"},
      {"velloria-sketch", "--every 0 a b", "--every wants a count"},
      {"velloria-sketch", "-speed 50 a b", "unknown option -speed"},
      {"velloria-sketch", "-", "unknown option -"},
      {"velloria-sketch", "a", "a picture and an output file are needed"},
      {"velloria-sketch", "a b c", "too many arguments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    int status = 0;
    // The whole line is compared, so the program name, the wording and the closing hint are all
    // fixed by this test.
    EXPECT_EQ(FirstErrorLine(c.program, c.args, &status), std::string(c.program) + ": " + c.told + "; see --help");
    EXPECT_EQ(status, 2);
  }
}

// One bad value is one line, not the whole help.
TEST(CommandLine, ABadValueIsOneLine) {
  for (const char* program : {"velloria", "velloria_setup", "velloria-sketch", "velloria-clip"}) {
    SCOPED_TRACE(program);
    // velloria refuses the value and the others may refuse the option itself; either way the
    // message must be a single line.
    const std::string said = CaptureOutput("env -u DISPLAY " + BinPath(program) + " -speed x 2>&1 >/dev/null");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

// Every program says which version it is, on one line, and ends with 0
// before it opens a display.
TEST(CommandLine, EveryProgramAnswersVersion) {
  for (const char* program : {"velloria", "velloria_setup", "grafitel", "velloria-clip", "velloria-sketch",
                              "velloria-intro", "velloria-skins", "velloria-idle"}) {
    SCOPED_TRACE(program);
    // Only this program may be absent; any other missing one fails the comparison below.
    if (std::string(program) == "velloria-idle" && !platform::PathExists(BinPath(program)))
      continue;  // GNOME's, Linux only
    const std::string out = CaptureOutput("env -u DISPLAY " + BinPath(program) + " --version 2>&1; echo \"status $?\"");
    // Both output streams are captured and compared whole, so a stray warning fails the test too.
    // VELLORIA_VERSION must be a string literal, as it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(out, std::string(program) + " " VELLORIA_VERSION "\nstatus 0\n");
  }
}

TEST(CommandLine, HelpAnswersOnStdoutWith0) {
  struct Case {
    const char* program;
    const char* args;
  };
  // Help wins over a bad argument that follows it, as in -h -frobnicate. velloria-sketch answers
  // it even when the bad option comes first, where velloria would refuse.
  for (const Case& c :
       {Case{"velloria", "-help"}, Case{"velloria", "-h -frobnicate"}, Case{"velloria_setup", "-h"},
        Case{"velloria-sketch", "--bogus --help"}, Case{"grafitel", "--help"}, Case{"velloria-clip", "--help"}}) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    // stderr is thrown away, so the usage text can only have come from stdout.
    const std::string out =
        CaptureOutput("env -u DISPLAY " + BinPath(c.program) + " " + c.args + " 2>/dev/null; echo \"status $?\"");
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // output begins with the usage line.
    EXPECT_EQ(out.rfind("usage: " + std::string(c.program), 0), 0u) << out;
    EXPECT_NE(out.find("status 0"), std::string::npos) << out;
  }
}

}  // namespace
