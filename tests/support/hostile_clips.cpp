/*
 * Builds clip files as byte strings and writes them out for tests of the clip reader.
 * MakeHostileClips walks kNames and hands each name to MakeHostileClip, which picks a branch by
 * comparing strings, so a new case needs an entry in both places. Most branches fill `bytes` and
 * share the write at the end; the directory, the fifo and the sparse file make their own path and
 * return early.
 */
#include "tests/support/hostile_clips.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "framework/clip_writer.h"
#include "platform/files.h"
#include "tests/support/paths.h"

namespace {

// Stores v as four bytes, lowest first: 16384 (0x4000) becomes 00 40 00 00.
void PutInt(std::string& s, int v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF));
}

std::string Header(int images) {
  std::string s("rendaxil clp", 12);
  for (int v : {images, 0, 0, 0}) PutInt(s, v);
  return s;
}

// A JPEG-kind image record of the given size with an empty payload.
std::string EmptyJpegImage(int side) {
  std::string s;
  for (int v : {side, side, 10, 0, 0}) PutInt(s, v);
  return s;
}

// A real 8x8 JPEG stream whose frame header then claims 16000 x 16000.
std::vector<std::uint8_t> JpegClaimingHugeSize() {
  const std::string path = ScratchDir() + "/hostile-source.jpg";
  std::string bytes;
  if (std::system(("/usr/bin/convert -size 8x8 xc:gray " + path).c_str()) == 0) platform::ReadWholeFile(path, &bytes);
  unlink(path.c_str());
  for (std::size_t i = 0; i + 9 < bytes.size(); ++i)
    if (static_cast<std::uint8_t>(bytes[i]) == 0xFF && static_cast<std::uint8_t>(bytes[i + 1]) == 0xC0) {
      // The frame header opens with two marker bytes, two of length and one of precision, so the
      // height starts at i + 5 and the width at i + 7. 16000 is 0x3E80, stored high byte first as
      // 3E 80.
      for (std::size_t at : {i + 5, i + 7}) {
        bytes[at] = static_cast<char>(16000 >> 8);
        bytes[at + 1] = static_cast<char>(16000 & 0xFF);
      }
      break;
    }
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

const char* const kNames[] = {"huge-size-empty-payload",
                              "thousand-huge-sizes",
                              "jpeg-claiming-16000",
                              "payload-cut-short",
                              "directory",
                              "fifo",
                              "sparse-1gb"};

}  // namespace

void MakeHostileClip(const std::string& name, const std::string& path) {
  std::string bytes;
  if (name == "huge-size-empty-payload") {
    bytes = Header(1) + EmptyJpegImage(16384);
  } else if (name == "thousand-huge-sizes") {
    bytes = Header(1000);
    for (int i = 0; i < 1000; ++i) bytes += EmptyJpegImage(16384);
  } else if (name == "jpeg-claiming-16000") {
    OClipWriter w;
    w.AddJpegImage(JpegClaimingHugeSize(), 16000, 16000);
    bytes = w.Bytes();
  } else if (name == "payload-cut-short") {
    bytes = Header(1);
    // Records 1000 bytes of payload, of which ten follow.
    for (int v : {16384, 16384, 10, 1000, 1000}) PutInt(bytes, v);
    bytes += std::string(10, '\x55');
  } else if (name == "directory") {
    mkdir(path.c_str(), 0777);
    return;
  } else if (name == "fifo") {
    mkfifo(path.c_str(), 0666);
    return;
  } else if (name == "sparse-1gb") {
    bytes = Header(1);
    for (int v : {16384, 16384, 0}) PutInt(bytes, v);  // raw pixels: 805 MB follow
    platform::WriteFileReplacing(path, bytes);
    // Growing the file leaves a hole that reads as zeros; 1 GiB covers the 16384 * 16384 * 3 =
    // 805306368 pixel bytes. If growing fails, the short file is removed.
    if (truncate(path.c_str(), 1ll << 30) != 0) unlink(path.c_str());
    return;
  }
  platform::WriteFileReplacing(path, bytes);
}

std::vector<HostileClip> MakeHostileClips(const std::string& folder) {
  std::vector<HostileClip> clips;
  for (const char* name : kNames) {
    MakeHostileClip(name, folder + "/" + name + ".clp");
    const std::string n = name;
    clips.push_back({n, n == "huge-size-empty-payload" || n == "thousand-huge-sizes" || n == "jpeg-claiming-16000"});
  }
  return clips;
}
