// What a Wayland client was told and asked, read back from libwayland's own
// log of it (WAYLAND_DEBUG=client on its standard error): where no
// screenshot can be taken (mutter has no screencopy), the windows the
// compositor gave the client, at the sizes it gave them.
#pragma once

#include <string>
#include <vector>

// A surface of the client that covers one output, as the log left it.
struct CoveringSurface {
  int output = 0;                         // the client's object id of the wl_output
  int outputWidth = 0, outputHeight = 0;  // that output's current mode
  int width = 0, height = 0;              // the size the compositor configured (0: none yet)
  int buffers = 0;                        // buffers attached since that configure
  int bufferWidth = 0, bufferHeight = 0;  // the size of the last one (shared-memory buffers)
};

// The surfaces alive at the end of `log` that were made to cover an output:
// xdg_toplevels set full screen on an output, layer surfaces on an output.
std::vector<CoveringSurface> CoveringSurfaces(const std::string& log);
