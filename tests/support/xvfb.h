// Starts a private Xvfb server on a display number it finds free itself,
// for one test suite, and ends it afterwards.
#pragma once

#include <string>
#include <vector>

class XvfbServer {
 public:
  // `options` go to Xvfb after its own ("-extension", "MIT-SHM", say).
  explicit XvfbServer(int width = 1024, int height = 768, const std::vector<std::string>& options = {});
  ~XvfbServer();
  bool Running() const { return pid_ > 0; }
  const std::string& Name() const { return name_; }  // ":N"

 protected:
  // Another X server that takes -displayfd: `argv` after the program and the
  // display's number, run with `environment` added.
  XvfbServer(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

 private:
  void Start(std::vector<std::string> argv, const std::vector<std::string>& environment);
  int pid_ = -1;
  std::string name_;
};

// Runs a shell command with DISPLAY set to the server; returns its exit status.
int RunOn(const XvfbServer& server, const std::string& command);
// Output of a shell command (stdout).
std::string CaptureOutput(const std::string& command);
