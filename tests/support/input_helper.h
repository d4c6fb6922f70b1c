// A helper program that the tests command line by line on its standard
// input (an input device of a compositor's, say): it says "ready" once up,
// and "ok" when a command is done.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class InputHelper {
 public:
  InputHelper() = default;
  ~InputHelper();
  InputHelper(const InputHelper&) = delete;
  InputHelper& operator=(const InputHelper&) = delete;

  // Starts `program` with `environment` added to ours; true once it said "ready".
  bool Start(const std::string& program, const std::vector<std::string>& environment);
  // One command; true once it answered "ok".
  bool Command(const std::string& line);

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;  // its stdin and stdout
};
