#include "app/PexaMain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/Screenshot.h"
#include "replay/Session.h"
#include "pexa.h"
#include "app/CommandLine.h"
#include "framework/framework.h"
#include "platform/headless.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web_backend.h"
#endif

#ifndef PEXA_VERSION
#define PEXA_VERSION "1.0.0"
#endif

namespace {

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDir(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CurrentDir() {
    std::vector<char> buf(4096);
    for (int tries = 0; tries < 8; ++tries) {
        if (getcwd(buf.data(), buf.size())) return buf.data();
        if (errno != ERANGE) break;
        buf.resize(buf.size() * 2);
    }
    return ".";
}

std::string ExecutableDir() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    exe[n] = 0;
    std::string dir(exe);
    size_t slash = dir.find_last_of('/');
    return slash == std::string::npos ? std::string() : dir.substr(0, slash);
}

// A path given on the command line, made independent of the working
// directory (which becomes the data folder).
std::string Absolute(const std::string& path, const std::string& base) {
    if (path.empty() || path[0] == '/') return path;
    return base + "/" + path;
}

int Usage(const std::string& error) {
    std::fprintf(stderr, "pexa: %s\nTry 'pexa --help' for more information.\n", error.c_str());
    return 2;
}

// Runs the framework with the application object; the backend is set.
int RunApplication(const PexaOptions& options, CSession* pSession) {
    theApp.m_bFullScreen = options.bFullscreen ? TRUE : FALSE;
    theApp.m_pSession = pSession;
    int status = AfxWinMain(&theApp, options.docArgs);
    theApp.m_pSession = nullptr;
    if (status == 0 && options.bHeadless && !theApp.m_bQuitReceived) {
        std::fprintf(stderr, "pexa: the game stopped after %ld ticks: no further tick came\n",
                     pSession->Ticks());
        status = 1;
    }
    return status;
}

}  // namespace

std::string PexaDefaultDataDir() {
    const std::string cwd = CurrentDir();
    if (IsFile(cwd + "/back.bmp")) return cwd;
    std::vector<std::string> candidates;
    if (std::string exe = ExecutableDir(); !exe.empty()) candidates.push_back(exe + "/../share/pexa");
#ifdef PEXA_INSTALL_DATADIR
    candidates.push_back(PEXA_INSTALL_DATADIR);
#endif
    for (const std::string& dir : candidates)
        if (IsFile(dir + "/back.bmp")) return dir;
    return cwd;
}

int PexaMain(const std::vector<std::string>& args) {
    PexaOptions options;
    std::string error;
    if (!ParsePexaCommandLine(args, &options, &error)) return Usage(error);
    if (options.bHelp) {
        std::fputs(PexaUsage().c_str(), stdout);
        return 0;
    }
    if (options.bVersion) {
        std::printf("pexa %s\n", PEXA_VERSION);
        return 0;
    }

    const std::string startDir = CurrentDir();
    std::string dataDir = options.strDataDir.empty() ? PexaDefaultDataDir()
                                                     : Absolute(options.strDataDir, startDir);
    if (!IsDir(dataDir)) return Usage("--data " + options.strDataDir + ": not a directory");
    for (std::string* path : {&options.strDemo, &options.strTrace, &options.strRecord})
        *path = Absolute(*path, startDir);
    // The document is opened after the move into the data folder.
    for (std::string& doc : options.docArgs) doc = Absolute(doc, startDir);

    CSession session;
    if (!session.Open(options, &error)) return Usage(error);

    if (options.bHeadless) {
        plat::InstallHeadless();
    } else {
#ifdef __EMSCRIPTEN__
        std::optional<plat::Services> sdl = plat::CreateWebServices();
#else
        std::optional<plat::Services> sdl = plat::CreateSdlServices(plat::SdlOptions{options.bFullscreen});
#endif
        if (!sdl) {
            // SDL has said why on stderr; without a display there is no game.
            std::fprintf(stderr, "pexa: cannot open the display (try --headless for a run without one)\n");
            session.Close(&error);
            return 1;
        }
        plat::Install(std::move(*sdl));
    }

    CResources& res = AfxGetResources();
    if (!res.LoadFolder(AfxFindResourceFolder(), &error))
        std::fprintf(stderr, "pexa: resources: %s\n", error.c_str());

    int status = 0;
    if (options.bAbout) {
        CAboutBox about;
        if (about.DoModal() != IDOK) {
            std::fprintf(stderr, "pexa: the about box (dialog %d) is missing from %s\n",
                         CAboutBox::IDD, res.m_strFolder.c_str());
            status = 1;
        }
    } else {
        // The game reads its files by bare names from the working directory;
        // screenshots still go where the program was started.
        SetScreenshotFolder(startDir);
        if (chdir(dataDir.c_str()) != 0) {
            std::fprintf(stderr, "pexa: %s: %s\n", dataDir.c_str(), std::strerror(errno));
            status = 1;
        } else {
            status = RunApplication(options, &session);
            if (chdir(startDir.c_str()) != 0) {
                // Only matters to a caller that runs the program again in-process.
            }
        }
    }

    if (!session.Close(&error)) {
        std::fprintf(stderr, "pexa: %s\n", error.c_str());
        if (status == 0) status = 1;
    }
    if (options.bTimedemo) std::printf("%s\n", session.TimedemoReport().c_str());
    plat::Reset();
    res.Clear();
    return status;
}
