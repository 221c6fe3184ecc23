// The whole program: its own options, the backend, the data folder, then the
// framework with the application object.
#pragma once

#include <string>
#include <vector>

// Returns the exit status: 0 after a game that ended normally, 1 when it
// could not start (or a headless run stopped early, or an output file could
// not be written), 2 for a bad command line.
int PexaMain(const std::vector<std::string>& args);

// The folder to read pictures and sounds from when --data is not given: the
// working directory when it holds back.bmp, else the installed data folder
// (next to the program first, then the configured one), else the working
// directory.
std::string PexaDefaultDataDir();
