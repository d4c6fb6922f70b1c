// Waiting for a program or the screen: poll the condition until it holds or
// a generous deadline passes, instead of sleeping a fixed time and hoping.
#pragma once

#include <functional>

// True as soon as `condition` holds; false when it still does not after `ms`.
bool WaitUntil(const std::function<bool()>& condition, int ms = 20000);
