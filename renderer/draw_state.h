// What the renderer window's next tick does.
#pragma once

enum class DrawState {
  Drawing = 0,      // draw the next batch of strokes
  NextPicture = 1,  // take the next picture and prepare it
  Erasing = 2,      // run the eraser over the last sketch
  Preparing = -1,   // a preparation runs: a nested tick does nothing
  // The reader is still at work on the next picture: each tick asks again,
  // and the rest of the time the window answers input.
  WaitingForPicture = -2,
};
