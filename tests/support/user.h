// Running part of a test as an ordinary user: root may write anywhere, so
// tests of what a user may not do drop to "nobody" first.
#pragma once

#include <functional>
#include <string>

// A fresh scratch folder (removed when the process ends) that the ordinary
// user owns; "" when it cannot be given to that user.
std::string UserScratchDir();
// Runs `body` in a child process as the ordinary user and returns its result
// (0..255), or -1 when the child could not take that user's identity.
int RunAsUser(const std::function<int()>& body);
