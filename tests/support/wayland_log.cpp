/*
 * Replays a client's protocol log line by line and rebuilds, from the object ids, which surface
 * got which role, size and buffers. Each line is matched to a request or an event by its text.
 * Maps keyed by id link an xdg_surface to its wl_surface and a buffer to its size, so later lines
 * are resolved through earlier ones and the log must be read in order. The roles left at the end
 * that name an output become the result.
 */
#include "tests/support/wayland_log.h"

#include <cstdio>
#include <map>
#include <sstream>

namespace {

// "name@id" at `at` in `line`: the id, 0 when it is not there.
int IdAfter(const std::string& line, const std::string& name, std::size_t from = 0) {
  const std::size_t at = line.find(name + "@", from);
  // atoi stops at the first character that is not a digit: "wl_output@5, 2" gives 5.
  return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + name.size() + 1);
}

// The numbers in the parentheses of "...(a, b, c...)".
std::vector<int> Numbers(const std::string& line) {
  std::vector<int> numbers;
  const std::size_t open = line.find('(');
  if (open == std::string::npos) return numbers;
  std::istringstream in(line.substr(open + 1));
  // An item that is no number becomes 0 but keeps its place: "(new id wl_buffer@9, 0, 800, 600"
  // gives 0, 0, 800, 600.
  std::string item;
  while (std::getline(in, item, ',')) numbers.push_back(std::atoi(item.c_str()));
  return numbers;
}

struct Role {
  int surface = 0;  // the wl_surface
  int output = 0;   // the output it covers (0: none named)
  int width = 0, height = 0;
};

}  // namespace

std::vector<CoveringSurface> CoveringSurfaces(const std::string& log) {
  std::map<int, std::pair<int, int>> modes;  // wl_output -> current mode
  std::map<int, int> xdgSurfaces;            // xdg_surface -> wl_surface
  std::map<int, Role> roles;                 // xdg_toplevel or layer surface -> its role
  std::map<int, int> attached;               // wl_surface -> buffers since its last configure
  std::map<int, std::pair<int, int>> sizes;  // wl_buffer -> its size
  std::map<int, std::pair<int, int>> last;   // wl_surface -> the size of the buffer attached last
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    const bool request = line.find(" -> ") != std::string::npos;
    if (!request && line.find(".mode(") != std::string::npos) {
      const int output = IdAfter(line, "wl_output");
      const std::vector<int> n = Numbers(line);
      // The first number is a set of flags whose lowest bit marks the current mode; the other
      // modes an output offers are passed over.
      if (output && n.size() >= 3 && (n[0] & 1)) modes[output] = {n[1], n[2]};
    } else if (request && line.find(".get_xdg_surface(") != std::string::npos) {
      xdgSurfaces[IdAfter(line, "xdg_surface")] = IdAfter(line, "wl_surface");
    } else if (request && line.find(".get_toplevel(") != std::string::npos) {
      roles[IdAfter(line, "xdg_toplevel")] = Role{xdgSurfaces[IdAfter(line, "xdg_surface")]};
    } else if (request && line.find(".set_fullscreen(") != std::string::npos) {
      // With no output in the request the id is 0, and the window is left out of the result.
      roles[IdAfter(line, "xdg_toplevel")].output = IdAfter(line, "wl_output");
    } else if (request && line.find(".get_layer_surface(") != std::string::npos) {
      const std::size_t args = line.find('(');
      roles[IdAfter(line, "zwlr_layer_surface_v1")] =
          Role{IdAfter(line, "wl_surface", args), IdAfter(line, "wl_output", args)};
    } else if (!request && line.find("xdg_toplevel@") != std::string::npos &&
               line.find(".configure(") != std::string::npos) {
      const std::vector<int> n = Numbers(line);
      Role& role = roles[IdAfter(line, "xdg_toplevel")];
      // A configure of 0 x 0 leaves the size to the client, so the earlier size and buffer count
      // stay.
      if (n.size() >= 2 && n[0] > 0 && n[1] > 0) {
        role.width = n[0];
        role.height = n[1];
        attached[role.surface] = 0;
      }
    } else if (!request && line.find("zwlr_layer_surface_v1@") != std::string::npos &&
               line.find(".configure(") != std::string::npos) {
      const std::vector<int> n = Numbers(line);
      Role& role = roles[IdAfter(line, "zwlr_layer_surface_v1")];
      // The serial comes first here, so the size is at 1 and 2.
      if (n.size() >= 3) {
        role.width = n[1];
        role.height = n[2];
        attached[role.surface] = 0;
      }
    } else if (request && line.find(".create_buffer(") != std::string::npos) {
      const std::vector<int> n = Numbers(line);  // new id, offset, width, height, stride, format
      if (n.size() >= 4) sizes[IdAfter(line, "wl_buffer")] = {n[2], n[3]};
    } else if (request && line.find(".attach(wl_buffer@") != std::string::npos) {
      const int surface = IdAfter(line, "wl_surface");
      ++attached[surface];
      // The size is copied now, since a buffer's id can be used again later for one of another
      // size.
      last[surface] = sizes[IdAfter(line, "wl_buffer")];
    } else if (request && line.find(".destroy()") != std::string::npos) {
      // For another kind of object both ids are 0, which no object has, so no real role is erased.
      roles.erase(IdAfter(line, "xdg_toplevel"));
      roles.erase(IdAfter(line, "zwlr_layer_surface_v1"));
    }
  }
  std::vector<CoveringSurface> covering;
  for (const auto& [id, role] : roles) {
    if (!role.output) continue;
    CoveringSurface c;
    c.output = role.output;
    c.outputWidth = modes[role.output].first;
    c.outputHeight = modes[role.output].second;
    c.width = role.width;
    c.height = role.height;
    c.buffers = attached[role.surface];
    c.bufferWidth = last[role.surface].first;
    c.bufferHeight = last[role.surface].second;
    covering.push_back(c);
  }
  return covering;
}
