#include "support/TraceDump.h"

#include <cstdio>
#include <fstream>

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    const bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
    if (!gz) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        return lines;
    }
    const std::string cmd = "gzip -dc '" + path + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return lines;
    std::string line;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) {
        for (size_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += buf[i];
            }
        }
    }
    if (!line.empty()) lines.push_back(line);
    pclose(pipe);
    return lines;
}
