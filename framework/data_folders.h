// Where the renderer and the settings program find their pictures, skins
// and settings.
//
// A folder that holds intro.clp, clp/ or sclps/ is a data folder: started
// inside one (the build's data folder, a folder of one's own), a program
// uses the relative names there. Started anywhere else, it uses the data
// installed with it, found relative to its own executable, together with
// the user's own folders: the settings file in the user's settings folder
// and the user's pictures in the user's data folder.
#pragma once

#include <string>
#include <vector>

struct ODataFolders {
  std::string settingsFile = "velloria.ini";
  std::string introFile = "intro.clp";
  std::string skinFolder = "sclps";
  std::vector<std::string> pictureFolders{"clp"};
  // The settings file lies in the user's settings folder, which a save may
  // have to create first.
  bool settingsInUserFolder = false;
};

// The relative path from the programs' folder to the installed data folder,
// as the build installs it.
#ifndef VELLORIA_DATA_FROM_BIN
#define VELLORIA_DATA_FROM_BIN "../share/velloria"
#endif

// `dataOption`: a folder named on the command line (empty: none), used as a
// data folder whatever it holds.
ODataFolders FindDataFolders(const std::string& dataOption);

// The choice itself, for a current folder that is no data folder.
// `installedData`: the installed data folder ("" when unknown);
// `configHome`, `dataHome`: the user's folders ("" when unknown).
ODataFolders UserDataFolders(const std::string& installedData, const std::string& configHome,
                             const std::string& dataHome);

// The file an installer leaves beside the programs.
constexpr char kInstalledMark[] = "installed.txt";
// True when `folder` is writable and carries no installer's mark.
bool IsPortableFolder(const std::string& folder);

// True when `folder` holds intro.clp, clp/ or sclps/.
bool IsDataFolder(const std::string& folder);

// A folder as the settings and options name it: "~" and a path starting
// with "~/" count from `home` (when known); anything else stands as it is.
std::string ExpandHomeFolder(const std::string& path, const std::string& home);
