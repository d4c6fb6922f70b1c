// What the programs get when no X server answers and the headless backend
// was not asked for: no window can be made, and a message says why on
// stderr, so that a program started in the wrong place ends at once.
#include <cstdio>
#include <string>

#include "platform/backends.h"
#include "platform/headless/headless_display.h"

namespace platform {
namespace {

class NoServerDisplay : public HeadlessDisplay {
 public:
  explicit NoServerDisplay(std::string reason) : HeadlessDisplay(0, 0), reason_(std::move(reason)) {}
  const char* Name() const override { return "none"; }
  WindowId CreateWindow(const WindowDesc&) override { return 0; }
  WindowId AttachWindow(WindowId) override { return 0; }
  void MessageBox(const std::string& text, const std::string& caption) override {
    std::fprintf(stderr, "%s: %s (%s)\n", caption.c_str(), text.c_str(), reason_.c_str());
  }

 private:
  std::string reason_;
};

}  // namespace

std::unique_ptr<HostDisplay> CreateNoServerDisplay(const std::string& reason) {
  return std::make_unique<NoServerDisplay>(reason);
}

}  // namespace platform
