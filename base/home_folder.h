#pragma once

#include <string>

namespace trevik {

// The environment values that choose the home folder; an empty text means "not set".
struct HomeEnvironment {
  std::string trevik_home;    // TREVIK_HOME
  std::string xdg_data_home;  // XDG_DATA_HOME
  std::string user_home;      // HOME, or the user's home folder from the password database
};

// The values of the running process.
HomeEnvironment ReadHomeEnvironment();

// The program's home folder (the place of "DataBase", "Log", "Sounds" and exports): the
// folder given with --home, else TREVIK_HOME, else XDG_DATA_HOME + "/trevik" (a relative
// XDG_DATA_HOME is ignored), else the user's home + "/.local/share/trevik". Empty when none
// of them is set.
std::string ResolveHomeFolder(const std::string& home_option, const HomeEnvironment& env);

// The folders inside the home folder.
struct HomeFolders {
  std::string root;
  std::string database;  // root + "/DataBase"
  std::string log;       // root + "/Log"
};

HomeFolders HomeFoldersOf(const std::string& root);

// Creates the folder and every missing folder above it; new folders get mode 0700, existing
// ones are left as they are. On failure returns false with a text naming the path and the
// reason in error_text.
bool CreateFolderPath(const std::string& path, std::string& error_text);

// Creates the home folder with its "DataBase" and "Log" folders and checks that both can be
// written. On failure returns false with the reason in error_text.
bool CreateHomeFolders(const HomeFolders& folders, std::string& error_text);

}  // namespace trevik
