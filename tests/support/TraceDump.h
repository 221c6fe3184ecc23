// Reading recorded traces in tests (plain or gzip-compressed JSON Lines).
#pragma once

#include <string>
#include <vector>

// The lines of a text file, or of a gzip file (read through gzip -dc).
std::vector<std::string> ReadLines(const std::string& path);
