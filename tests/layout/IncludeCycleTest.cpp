// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The layers above the game do not include each other in a circle: the
// program's start (app/, with the application object and its frame) uses the
// replay and the game view, the replay reads the view, and neither reaches
// back up. Checked on the folder-level graph of the sources' own includes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/ToolFiles.h"

namespace {

namespace fs = std::filesystem;

// The layers, by a source's path under Source/.
std::string LayerOf(const std::string& path) {
    if (path.rfind("app/", 0) == 0) return "app";
    if (path.rfind("replay/", 0) == 0) return "replay";
    if (path.find('/') != std::string::npos) return "";
    if (path == "pexa.h" || path == "pexa.cpp" || path == "MainFrm.h" || path == "MainFrm.cpp") return "app";
    if (path.rfind("pexaView", 0) == 0) return "view";
    return "";
}

// One include that makes an edge from one layer to another.
struct Edge {
    std::string from;  // the including file
    std::string to;    // the included one
};

// layer -> layer -> the first include found between them.
using Graph = std::map<std::string, std::map<std::string, Edge>>;

Graph LayerGraph(const fs::path& root) {
    Graph graph;
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        const std::string file = fs::relative(entry.path(), root).generic_string();
        const std::string from = LayerOf(file);
        if (from.empty()) continue;
        std::ifstream in(entry.path());
        std::smatch m;
        for (std::string line; std::getline(in, line);) {
            if (!std::regex_search(line, m, include)) continue;
            // Includes name a path under Source/, or one beside the file.
            std::string target = m[1].str();
            if (!fs::exists(root / target) && fs::exists(entry.path().parent_path() / target))
                target = fs::relative(entry.path().parent_path() / target, root).generic_string();
            const std::string to = LayerOf(fs::path(target).lexically_normal().generic_string());
            if (!to.empty() && to != from) graph[from].try_emplace(to, Edge{file, target});
        }
    }
    return graph;
}

// The first circle found, as "a.h includes b.h, b.cpp includes a.h"; empty
// for none.
std::string FindCycle(const Graph& graph) {
    std::vector<std::string> path;
    std::set<std::string> done;
    std::string found;
    std::function<void(const std::string&)> visit = [&](const std::string& layer) {
        if (!found.empty() || done.count(layer)) return;
        path.push_back(layer);
        if (auto it = graph.find(layer); it != graph.end()) {
            for (const auto& [next, edge] : it->second) {
                const auto at = std::find(path.begin(), path.end(), next);
                if (at != path.end()) {
                    std::vector<std::string> circle(at, path.end());
                    circle.push_back(next);
                    for (size_t i = 0; i + 1 < circle.size(); ++i) {
                        const Edge& e = graph.at(circle[i]).at(circle[i + 1]);
                        found += (found.empty() ? "" : ", ") + circle[i] + " -> " + circle[i + 1] + " (" + e.from +
                                 " includes " + e.to + ")";
                    }
                    return;
                }
                visit(next);
                if (!found.empty()) return;
            }
        }
        path.pop_back();
        done.insert(layer);
    };
    for (const auto& entry : graph) visit(entry.first);
    return found;
}

TEST(IncludeCycles, TheCheckFindsACircleBetweenTheLayers) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;  // path -> text
        bool cycle;
    };
    const Case cases[] = {
        {"downward only",
         {{"app/Main.cpp", "#include \"replay/Session.h\"\n#include \"pexaView.h\"\n"},
          {"replay/Session.h", "#include \"pexaView.h\"\n"},
          {"pexaView.h", "#include \"sound/CSound.h\"\n"},
          {"sound/CSound.h", ""}},
         false},
        {"the view includes the replay",
         {{"replay/Trace.cpp", "#include \"pexaView.h\"\n"},
          {"pexaView.h", ""},
          {"pexaViewTick.cpp", "  #  include \"replay/Session.h\"\n"},
          {"replay/Session.h", ""}},
         true},
        {"the replay includes the start through the application object",
         {{"pexa.cpp", "#include \"replay/Session.h\"\n"},
          {"replay/Session.h", "#include \"pexa.h\"\n"},
          {"pexa.h", ""}},
         true},
        {"a circle through all three",
         {{"app/Main.cpp", "#include \"replay/Session.h\"\n"},
          {"replay/Session.cpp", "#include \"pexaView.h\"\n"},
          {"pexaView.cpp", "#include \"app/Screenshot.h\"\n"},
          {"replay/Session.h", ""},
          {"pexaView.h", ""},
          {"app/Screenshot.h", ""}},
         true},
        {"a circle with other folders is not this check's",
         {{"platform/input.h", "#include \"input/KeyTable.h\"\n"},
          {"input/KeyTable.h", "#include \"platform/input.h\"\n"}},
         false},
        {"an include beside the file",
         {{"replay/Session.h", "#include \"Trace.h\"\n"},
          {"replay/Trace.h", "// #include \"pexa.h\" is only a comment\n"},
          {"pexa.h", ""}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir("include-cycles");
        for (const auto& [path, text] : c.files) {
            fs::create_directories(fs::path(dir.File(path)).parent_path());
            std::ofstream(dir.File(path)) << text;
        }
        const std::string cycle = FindCycle(LayerGraph(dir.Path()));
        EXPECT_EQ(!cycle.empty(), c.cycle) << cycle;
    }
}

// PEXA_INCLUDE_ROOT names another tree to check (a scratch copy of Source/).
TEST(IncludeCycles, NoneBetweenTheStartTheReplayAndTheView) {
    const char* other = std::getenv("PEXA_INCLUDE_ROOT");
    const fs::path root = other && *other ? fs::path(other) : fs::path(PEXA_SOURCE_DIR) / "Source";
    ASSERT_TRUE(fs::is_directory(root)) << root;
    const Graph graph = LayerGraph(root);
    // The check sees the layers it is about.
    ASSERT_TRUE(graph.count("app")) << root;
    EXPECT_EQ(FindCycle(graph), "");
}

}  // namespace
