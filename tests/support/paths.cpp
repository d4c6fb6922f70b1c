#include "tests/support/paths.h"

#include <cstdlib>
#include <string>

std::string ScratchDir() {
  static std::string dir = [] {
    char pattern[] = "/tmp/velloria-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return dir;
}
