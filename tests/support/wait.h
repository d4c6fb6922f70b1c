// Waiting for a program or the screen: poll the condition until it holds or
// a generous deadline passes, instead of sleeping a fixed time and hoping.
#pragma once

#include <functional>
#include <string>
#include <vector>

// True as soon as `condition` holds; false when it still does not after `ms`.
bool WaitUntil(const std::function<bool()>& condition, int ms = 20000);

// One of several things waited for together, named for the failure message.
struct Awaited {
  std::string name;
  std::function<bool()> holds;
};

// True as soon as every condition holds at one look (each is looked at on
// every pass); false when they still do not after `ms`, with `missing`
// naming those that did not hold at the last look ("a, b").
bool WaitUntilAll(const std::vector<Awaited>& conditions, int ms, std::string* missing);
