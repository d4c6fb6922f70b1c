// velloria-clip: makes and inspects clip files.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/velloria_clip/commands.h"

namespace {

// Printed as it stands, not as a format string. The command names and argument counts here are
// repeated by hand in main's dispatch, so a change to one needs the same change in the other.
const char kUsage[] =
    "usage: velloria-clip COMMAND ...\n"
    "\n"
    "  pack OUT.clp PHOTO...        one clip holding the photos (JPEG, PNG, HEIC,\n"
    "                               AVIF or WebP) as\n"
    "                               enciphered JPEG images; photos with a side of\n"
    "                               655 pixels or more are scaled to 640 on the long side\n"
    "  photos DIR_IN DIR_OUT        one clip per photo below DIR_IN (subfolders too,\n"
    "                               as the renderer's photo folder), named after its\n"
    "                               path there, as the renderer's clp/ folder wants them\n"
    "  check DIR                    reads every photo below DIR as the renderer\n"
    "                               would and prints one line for each that cannot\n"
    "                               be drawn, and a summary; exit status 0 when\n"
    "                               all can, 1 when some cannot\n"
    "  manifest MANIFEST OUT.clp    a clip with sequences, raw and masked images,\n"
    "                               described line by line (see below)\n"
    "  info FILE.clp                header, images, sequences and frame records\n"
    "  extract FILE.clp DIR         every image as PNG (with its mask as alpha),\n"
    "                               and each deciphered JPEG stream as .jpg\n"
    "\n"
    "Manifest lines (paths relative to the manifest; # starts a comment):\n"
    "  image raw PICTURE [mask]     raw pixels; 'mask' keeps the PNG's alpha as the mask\n"
    "  image jpeg PICTURE [mask]    an enciphered JPEG image\n"
    "  sequence                     starts a sequence of frames\n"
    "  frame X Y IMAGE [KEY [COMMAND [ARG1 [ARG2]]]]\n"
    "                               KEY as 0xRRGGBB, -1 for the top-left pixel (default)\n"
    "\n"
    "  --version                    print the version\n"
    "\n"
    "The clip key comes from VELLORIA_CLIP_KEY (8 bytes) or the built-in setting.\n";

}  // namespace

// Picks the command by its first word and returns that command's own exit code. Status 2 is kept
// for a wrong command line, apart from the 1 the commands return when their work fails.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    // Help that was asked for is normal output with status 0; a call without arguments is a
    // mistake, so the same text goes to stderr with status 2.
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "--version") {
    // The two literals are joined at compile time, so VELLORIA_VERSION must be a macro that
    // expands to a quoted string.
    std::puts("velloria-clip " VELLORIA_VERSION);
    return 0;
  }
  // Copied before the erase, which moves the first operand into args[0]; from there on the size
  // counts operands only.
  const std::string command = args[0];
  args.erase(args.begin());
  // Each size test also guards the indexing after it. For "pack a.clp x.jpg y.png" three operands
  // remain: a.clp is the output, and the other two form the photo list.
  if (command == "pack" && args.size() >= 2) return PackCommand(args[0], {args.begin() + 1, args.end()});
  if (command == "photos" && args.size() == 2) return PhotosCommand(args[0], args[1]);
  if (command == "check" && args.size() == 1) return CheckCommand(args[0]);
  if (command == "manifest" && args.size() == 2) return ManifestCommand(args[0], args[1]);
  if (command == "info" && args.size() == 1) return InfoCommand(args[0]);
  if (command == "extract" && args.size() == 2) return ExtractCommand(args[0], args[1]);
  // Reached by an unknown command and also by a known one with the wrong number of operands, such
  // as "info" with none, hence the wording.
  std::fprintf(stderr, "velloria-clip: wrong command or arguments: %s; see --help\n", command.c_str());
  return 2;
}
