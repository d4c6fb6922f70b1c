// A data folder whose sketch cycle passes through every kind of tick on a
// 400 x 240 screen, for the tests that compare what two ways of presenting
// show after each tick.
#pragma once

#include <string>
#include <vector>

#include "renderer/draw_state.h"

// Makes `dir` with clp/ holding two photos narrower than the screen (so the
// intro stays beside the first sketch and the fade reaches past it), an
// intro picture of many colours, and DrawSpeed 100; false when a photo
// cannot be read.
bool MakeCycleFolder(const std::string& dir);
// The states of one round of that cycle with repeats collapsed: intro, the
// first picture drawn, the eraser, the fade, the second picture, the start
// of the next.
const std::vector<DrawState>& CycleRound();
// Collapses runs of one state: NextPicture NextPicture Preparing Drawing
// becomes NextPicture Preparing Drawing.
std::vector<DrawState> Runs(const std::vector<DrawState>& states);

// A folder `name` in the scratch folder with clp/ holding `count` small
// pictures (a dark block on white, each placed apart) and `broken` files
// that are not clips; returns its path.
std::string MakeDataFolder(const std::string& name, int count, int broken = 0);
