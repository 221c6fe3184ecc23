// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PexaMain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <optional>
#include <utility>

#include "app/BestRunRecorder.h"
#include "app/CommandLine.h"
#include "config/RunConfig.h"
#include "display/CDD.h"
#include "framework/FilePaths.h"
#include "framework/RegularFile.h"
#include "framework/framework.h"
#include "pexa.h"
#include "platform/backends.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/signals.h"
#include "app/OptionsMenu.h"
#include "app/Prefetch.h"
#include "app/Render.h"
#include "app/Setup.h"
#include "app/Viewer.h"
#include "input/Controls.h"
#include "replay/BestRuns.h"
#include "replay/Demo.h"
#include "replay/GameSummary.h"
#include "replay/ReplayFolder.h"
#include "replay/Session.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web_backend.h"
#endif

#ifndef PEXA_DATADIR_FROM_BINDIR
#define PEXA_DATADIR_FROM_BINDIR "../share/pexa"
#endif

namespace {

// A MANIFEST longer than this is read only so far.
constexpr off_t kMaxManifestBytes = 64 * 1024;

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDir(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}



// A path given on the command line, made independent of the working
// directory (which becomes the data folder).
std::string Absolute(const std::string& path, const std::string& base) {
    if (path.empty() || path[0] == '/') return path;
    return base + "/" + path;
}

// The present's times and path for a timed demo in a window.
std::string PresentReport() {
    const plat::PresentStats stats = plat::Video().GetPresentStats();
    const std::string reason = plat::Video().PresentPathReason();
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "timedemo: %llu presents: median %.3f ms, 99th percentile %.3f ms, max %.3f ms; "
                  "path %s%s%s%s; window shown %.1f ms and first frame %.1f ms after start",
                  static_cast<unsigned long long>(stats.frames), stats.medianMs, stats.p99Ms, stats.maxMs,
                  plat::Video().PresentPath().c_str(), reason.empty() ? "" : " (", reason.c_str(),
                  reason.empty() ? "" : ")", stats.windowShownMs, stats.firstFrameMs);
    std::string report = buf;
    if (const uint32_t period = plat::Audio().PeriodFrames(); period > 0)
        report += "\ntimedemo: sound mixed " + std::to_string(period) + " frames at a time";
    return report;
}

// The summaries claimed for --verify: a JSON file as --info --json prints
// it, a list of games, or one game.
bool ReadExpectedSummaries(const std::string& path, std::vector<GameSummary>* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        *error = "--expect " + path + ": cannot be read";
        return false;
    }
    std::string why;
    if (!ParseSummaryListJson(text.str(), out, &why)) {
        *error = "--expect " + path + ": " + why;
        return false;
    }
    return true;
}

// The tick lines of a demo, for the progress of a render; -1 when it cannot
// be read to its end (the run says why).
long CountDemoTicks(const std::string& path) {
    CDemoReader reader;
    std::string why;
    if (!reader.Open(path, &why)) return -1;
    DemoTick tick;
    long n = 0;
    for (;;) {
        switch (reader.Next(&tick, &why)) {
            case CDemoReader::kTick:
                ++n;
                continue;
            case CDemoReader::kEnd:
                return n;
            case CDemoReader::kError:
                return -1;
        }
    }
}

// What --info prints: the replay's header (seed, options), its length and
// the summary of each game, as text or as one JSON object.
std::string InfoReport(const PexaOptions& options, const RunConfig& config, const CSession& session) {
    const long ticks = session.Ticks();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%ld.%02ld", ticks / 20, ticks % 20 * 5);
    const std::vector<std::string> rules = GameRuleNames(config.rules);
    std::string out;
    if (options.bJson) {
        std::string names;
        for (const std::string& r : rules) names += (names.empty() ? "\"" : ",\"") + r + "\"";
        out = "{\"format\":\"pexa-demo 1\",\"seed\":" + std::to_string(config.nSeed) + ",\"options\":[" + names +
              "],\"ticks\":" + std::to_string(ticks) + ",\"seconds\":" + seconds +
              ",\"games\":" + SummaryListJson(session.Games()) + "}\n";
        return out;
    }
    out = "replay: " + options.strInfo + "\nformat: pexa-demo 1\nseed: " + std::to_string(config.nSeed) + "\n";
    std::string names;
    for (const std::string& r : rules) names += (names.empty() ? "" : ", ") + r;
    out += "options: " + (names.empty() ? std::string("none (the classic rules)") : names) + "\n";
    out += "length: " + std::to_string(ticks) + " ticks (" + seconds + " s at 20 ticks/s)\n";
    out += "games: " + std::to_string(session.Games().size()) + "\n";
    for (size_t i = 0; i < session.Games().size(); ++i) {
        const std::string text = session.Games()[i].Text();
        out += "\ngame " + std::to_string(i + 1) + "\n";
        for (size_t pos = 0; pos < text.size();) {
            const size_t nl = text.find('\n', pos);
            out += "  " + text.substr(pos, nl - pos + 1);
            pos = nl == std::string::npos ? text.size() : nl + 1;
        }
    }
    return out;
}

int Usage(const std::string& error) {
    std::fprintf(stderr, "pexa: %s\nTry 'pexa --help' for more information.\n", error.c_str());
    return 2;
}

// The files of the data folder that an output must never replace: those its
// MANIFEST names, and the MANIFEST itself. A folder without one (an installed
// copy) has its pictures and sounds, every .bmp and .wav file in it.
std::vector<std::string> DataFiles(const std::string& dataDir) {
    std::vector<std::string> names;
    std::string why;
    struct stat st {};
    const std::string manifest = dataDir + "/MANIFEST";
    if (const int fd = OpenRegularFile(manifest, &why, nullptr, &st); fd >= 0) {
        names.push_back("MANIFEST");
        std::string text(size_t(std::min<off_t>(st.st_size, kMaxManifestBytes)), '\0');
        const ssize_t n = read(fd, text.data(), text.size());
        close(fd);
        text.resize(n > 0 ? size_t(n) : 0);
        for (size_t pos = 0; pos < text.size();) {
            size_t nl = text.find('\n', pos);
            if (nl == std::string::npos) nl = text.size();
            const std::string name = text.substr(pos, nl - pos);
            if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..")
                names.push_back(name);
            pos = nl + 1;
        }
        return names;
    }
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string ext = it->path().extension().string();
        if (ext == ".bmp" || ext == ".wav") names.push_back(it->path().filename().string());
    }
    return names;
}

// An output (--trace, --record, --output) naming, or reaching through links, the same
// file as the other output or a file the run reads (--demo, the document,
// the settings file, the data folder's files): the message, or "".
std::string SharedFile(const PexaOptions& options, const std::string& configPath, const std::string& dataDir) {
    struct Named {
        std::string what;
        std::string path;
        bool written;
    };
    std::vector<Named> files = {
        {"--trace", options.strTrace, true},
        {"--record", options.strRecord, true},
        {"--output", options.strOutput, true},
        {"--demo", options.strDemo, false},
        {"the document", options.docArgs.empty() ? std::string() : options.docArgs[0], false},
        {"the settings file", configPath, false},
    };
    if (!options.strTrace.empty() || !options.strRecord.empty() || !options.strOutput.empty())
        for (const std::string& name : DataFiles(dataDir))
            files.push_back({"the data file " + name, dataDir + "/" + name, false});
    for (size_t i = 0; i < files.size(); ++i)
        for (size_t j = i + 1; j < files.size(); ++j) {
            const Named& a = files[i];
            const Named& b = files[j];
            if (a.path.empty() || b.path.empty() || !(a.written || b.written)) continue;
            if (SameFile(a.path, b.path))
                return a.what + " and " + b.what + " name the same file, " + a.path;
        }
    return "";
}

// The replay made for this run, removed again when the run ends without a
// line in it (the game never began).
struct EmptyReplay {
    std::string path;
    EmptyReplay() = default;
    EmptyReplay(const EmptyReplay&) = delete;
    EmptyReplay& operator=(const EmptyReplay&) = delete;
    ~EmptyReplay() {
        struct stat st {};
        if (!path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
            ::unlink(path.c_str());
    }
};

// Why standard output could not be flushed at the end of the run, or 0.
int g_stdoutError = 0;

// SIGINT, SIGTERM, SIGHUP and the other signals that would end the process
// end the run before its next tick, for as long as the run lasts
// (platform/signals.h).
class StopSignals {
public:
    StopSignals() { plat::InstallSignalHandlers(); }
    ~StopSignals() {
        // What is still buffered for standard output goes while SIGPIPE is
        // handled: a closed pipe there is a failed write (reported), not the
        // end of the program.
        if (std::fflush(stdout) != 0) g_stdoutError = errno;
        plat::RestoreSignalHandlers();
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
};

// Runs the framework with the application object; the backend is set.
int RunApplication(const PexaOptions& options, const RunConfig& config, CSession* pSession) {
    theApp.m_bFullScreen = options.bFullscreen ? TRUE : FALSE;
    theApp.m_pConfig = &config;
    theApp.m_pSession = pSession;
    int status = AfxWinMain(&theApp, options.docArgs);
    theApp.m_pSession = nullptr;
    theApp.m_pConfig = nullptr;
    if (status == 0 && options.bHeadless && !theApp.m_bQuitReceived) {
        std::fprintf(stderr, "pexa: the game stopped after %ld ticks: no further tick came\n",
                     pSession->Ticks());
        status = 1;
    }
    return status;
}

std::string JoinFolders(const std::vector<std::string>& dirs) {
    std::string text;
    for (const std::string& dir : dirs) text += (text.empty() ? "" : ", ") + dir;
    return text;
}

// One line on standard error for each picture that got no surface: the
// file, the reason and, for a file that is not there, the folders searched.
void ReportPictureFailures(const PexaOptions& options, const std::string& dataDir) {
    for (const PictureFailure& f : PictureFailures()) {
        const std::string path = dataDir + "/" + f.strFile;
        if (!f.bNotFound) {
            std::fprintf(stderr, "pexa: picture %s: %s\n", path.c_str(), f.strReason.c_str());
            continue;
        }
        std::string where;
        if (!options.strDataDir.empty()) {
            where = " in " + dataDir + " (the folder given by --data)";
        } else {
            const std::string searched = JoinFolders(PexaDataDirCandidates());
            if (IsFile(dataDir + "/back.bmp"))
                where = " in " + dataDir + " (the first folder holding back.bmp of those searched: " + searched +
                        "; name another with --data DIR)";
            else
                where = ": no data folder found (searched: " + searched + "); name it with --data DIR";
        }
        std::fprintf(stderr, "pexa: cannot find the picture %s%s\n", f.strFile.c_str(), where.c_str());
    }
}

int RunProgram(const std::vector<std::string>& args) {
    PexaOptions options;
    std::string error;
    if (!ParsePexaCommandLine(args, &options, &error)) return Usage(error);
    if (options.bHelp) {
        std::fputs(PexaUsage().c_str(), stdout);
        return 0;
    }
    if (options.bVersion) {
        std::fputs(PexaVersionText(PEXA_VERSION).c_str(), stdout);
        return 0;
    }

    const std::string startDir = CurrentDir();

    // The settings: never required; written only by --write-config and for
    // a value the player changes in the game.
    const std::string configPath =
        options.strConfig.empty() ? DefaultSettingsPath() : Absolute(options.strConfig, startDir);
    if (options.bWriteConfig) {
        if (configPath.empty()) {
            std::fprintf(stderr, "pexa: no home folder for the settings; name a file with --config FILE\n");
            return 1;
        }
        if (!WriteSettingsFile(configPath, PexaSettings{}, options.bForce, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::printf("pexa: wrote the settings to %s\n", configPath.c_str());
        return 0;
    }
    std::vector<std::string> warnings;
    const PexaSettings settings = LoadPexaSettings(configPath, options.sets, &warnings);
    for (const std::string& warning : warnings) std::fprintf(stderr, "%s\n", warning.c_str());
    if (!options.bFullscreenGiven) options.bFullscreen = settings.display.bFullscreen;

    std::string dataDir = options.strDataDir.empty() ? PexaDefaultDataDir()
                                                     : Absolute(options.strDataDir, startDir);
    if (!IsDir(dataDir)) return Usage("--data " + options.strDataDir + ": not a directory");
    if (!options.bAbout) {
        // What the start-up reads next, asked of the disk at once.
        std::vector<std::string> reads;
        for (const std::string& name : DataFiles(dataDir)) reads.push_back(dataDir + "/" + name);
        std::error_code ec;
        for (std::filesystem::directory_iterator it(AfxFindResourceFolder(), ec), end; !ec && it != end;
             it.increment(ec))
            reads.push_back(it->path().string());
        PrefetchFiles(reads);
    }
    for (std::string* path : {&options.strDemo, &options.strTrace, &options.strRecord, &options.strOutput})
        *path = Absolute(*path, startDir);
    // The summaries a --verify run must find, read before the replay is played.
    std::vector<GameSummary> expected;
    if (!options.strExpect.empty() && !ReadExpectedSummaries(Absolute(options.strExpect, startDir), &expected, &error))
        return Usage(error);
    // The document is opened after the move into the data folder.
    for (std::string& doc : options.docArgs) doc = Absolute(doc, startDir);
    // A game played in a window (or in the page) is recorded into the
    // replays folder, unless --record names the recording; the older
    // replays are rotated out. A folder that cannot be made or written costs
    // the recording only.
    // The rotation leaves the replays of the best runs.
    EmptyReplay replay;
    const std::string replaysDir = DefaultReplayFolder();
    const std::string bestRunsPath = DefaultBestRunsPath();
    if (!options.bHeadless && !options.bAbout && options.strDemo.empty() && options.strRecord.empty() &&
        settings.replays.bRecord) {
        const std::string& dir = replaysDir;
        if (CreateReplayFile(dir, std::time(nullptr), &replay.path, &error)) {
            options.strRecord = replay.path;
#ifdef __EMSCRIPTEN__
            plat::web::NotifyRecording(replay.path);
#endif
            int damaged = 0;
            std::string why;
            const BestRunTables best = LoadBestRuns(bestRunsPath, &damaged, &why);
            if (damaged > 0)
                std::fprintf(stderr,
                             "pexa: %s: %d line(s) cannot be read (%s); the file is kept as %s.damaged when the "
                             "best runs are next written\n",
                             bestRunsPath.c_str(), damaged, why.c_str(), bestRunsPath.c_str());
            RotateReplays(dir, settings.replays.nKeep, replay.path.substr(dir.size() + 1), BestRunReplays(best));
        } else {
            std::fprintf(stderr, "%s; this game is not recorded\n", error.c_str());
            error.clear();
        }
    }
    // Before any output is created (and so emptied).
    if (std::string shared = SharedFile(options, configPath, dataDir); !shared.empty()) return Usage(shared);
    // --render hands the frames to ffmpeg, found as a shell would find it.
    std::string ffmpeg;
    if (!options.strRender.empty()) {
#ifdef __EMSCRIPTEN__
        std::fprintf(stderr, "pexa: --render needs ffmpeg, which this build cannot run\n");
        return 1;
#endif
        const char* path = std::getenv("PATH");
        ffmpeg = FindProgram("ffmpeg", path ? path : "/bin:/usr/bin");
        if (ffmpeg.empty()) {
            std::fprintf(stderr, "pexa: --render needs ffmpeg, which is not installed (none on the PATH)\n");
            return 1;
        }
    }

    // What this run is, as one value for the session and the game (a demo
    // brings its own seed and rules). The game reads its files by bare names
    // from the data folder; screenshots go to the pictures folder (or where
    // the program was started when there is no home folder).
    RunConfig config = MakeRunConfig(options, settings);
    config.nSeed = static_cast<uint32_t>(std::time(nullptr));
    config.strDataDir = dataDir;
    config.strScreenshotDir = ScreenshotFolder(settings, startDir);
    config.strSettingsFile = configPath;
    // A render has the game's sound unless --nosound says otherwise, whatever
    // the settings say of the sound device.
    if (!options.strRender.empty()) config.bNoSound = options.bNoSound;

    // A game run ends cleanly on SIGINT, SIGTERM, SIGHUP and the like; the
    // about box keeps the display's own handling.
    std::optional<StopSignals> signals;
    if (!options.bAbout) signals.emplace();

    std::optional<CVideoRender> render;
    CSession session;
    // In a window a replay is watched with the viewer, and any game can turn
    // into watching one (the menu's replays); a timed demo only plays.
    // In the page a demo named at start-up (the address's demo=) is played
    // to its end as before; the menu and a file dropped on the page watch.
#ifdef __EMSCRIPTEN__
    const bool viewer = !options.bHeadless && !options.bAbout && !options.bTimedemo && options.strDemo.empty();
#else
    const bool viewer = !options.bHeadless && !options.bAbout && !options.bTimedemo;
#endif
    if (viewer) session.EnableViewer(DefaultReplayFolder());
    if (!session.Open(&config, &error)) return Usage(error);

    // --headless, else the build's own backend (a window on the desktop,
    // the canvas in the page).
    std::shared_ptr<CControls> controls;
    if (!options.strRender.empty()) {
        // The sound of each tick is mixed on request, right after the tick.
        plat::HeadlessBackend backend = plat::CreateHeadlessBackend();
        std::shared_ptr<plat::Headless> headless = backend.controls;
        plat::Install(std::move(backend.services));
        RenderSettings renderSettings;
        renderSettings.strOutput = options.strOutput;
        VideoFormatOf(options.strOutput, &renderSettings.format);
        renderSettings.nScale = options.nScale.value_or(2);
        renderSettings.bSound = !options.bNoSound;
        renderSettings.strFfmpeg = ffmpeg;
        renderSettings.nTotalTicks = options.nFrames ? long(*options.nFrames) : CountDemoTicks(options.strDemo);
        renderSettings.bProgress = isatty(STDERR_FILENO) == 1;
        render.emplace(
            renderSettings, [headless](uint32_t frames) { return headless->MixAudio(frames); },
            plat::kHeadlessAudioRate);
        if (!render->Start(&error)) {
            std::fprintf(stderr, "pexa: --render: %s\n", error.c_str());
            session.Close(&error);
            plat::Reset();
            return 1;
        }
        session.SetTickObserver(&*render);
    } else if (options.bHeadless) {
        plat::Install(*plat::FindBackend(plat::kHeadlessBackend)->create({}));
    } else {
        plat::BackendOptions backendOptions;
        backendOptions.sdl = SdlOptionsFromSettings(settings);
        backendOptions.sdl.fullscreen = options.bFullscreen;
        // A timed demo in a window runs as fast as it can: no waiting for
        // the display's refresh, ticks back to back.
        if (options.bTimedemo) backendOptions.sdl.vsync = false;
        // Nor does it read game controllers.
        if (options.bTimedemo) backendOptions.sdl.gamepads = false;
        std::optional<plat::Services> sdl = plat::DefaultBackend().create(backendOptions);
        if (!sdl) {
            // The backend has said why on stderr; without a display there is no
            // game.
            std::fprintf(stderr, "pexa: cannot open the display (try --headless for a run without one)\n");
            session.Close(&error);
            return 1;
        }
        if (options.bTimedemo) *sdl = plat::WithBackToBackTicks(std::move(*sdl));
        plat::Install(std::move(*sdl));
        controls = std::make_shared<CControls>(ControlsConfigFromSettings(settings));
        plat::SetInputControls(controls);
    }
    session.InstallInput();
    // In the browser the page gets its turn between the long steps of the
    // start-up (here, the options menu and the resources, the game's own);
    // nothing happens on the desktop.
    plat::Window().YieldToHost();

    // Pause, help, the options menu and the volume keys, for a player at a
    // window; the volume and mute set with the keys and every change made in
    // the menu are kept in the settings file.
    const CSettingsSaver saver(configPath, config.commandLineSettings);
    const CSettingsSaver* pSaver = configPath.empty() ? nullptr : &saver;
    // The outlines over the presented frame, for any run (headless too: the
    // marks are handed over, never drawn into the game's frames); in a
    // window the options menu may turn them on.
    std::optional<CObjectMarks> marks;
    if (const MarkOptions markOptions = MarkOptionsFromSettings(settings); markOptions.Any() || !options.bHeadless) {
        marks.emplace(markOptions);
        theApp.m_pDrawObserver = &*marks;
    }

    std::optional<CComforts> comforts;
    std::optional<COptionsMenu> menu;
    if (!options.bHeadless) {
        comforts.emplace(ComfortOptionsFromSettings(settings));
        ConnectComforts(&*comforts, pSaver);
        menu.emplace(settings, MenuInfo{PEXA_VERSION, configPath, config.strScreenshotDir, replaysDir, bestRunsPath,
                                        options.strRecord});
        ConnectMenu(&*menu, &*comforts, controls, pSaver, &*marks);
        theApp.m_pComforts = &*comforts;
    }
    std::optional<CReplayViewer> replayViewer;
    if (viewer && comforts) {
        replayViewer.emplace(&session);
        ConnectViewer(&*replayViewer, &*comforts);
        theApp.m_pViewer = &*replayViewer;
    }

    // A game played live that ends goes into the best runs, named by its
    // replay (by its name in the replays folder; a path with a space, which
    // the table cannot hold, is left out).
    std::optional<CBestRunRecorder> bestRuns;
    if (!options.bHeadless && !options.bAbout && options.strDemo.empty() && !options.strRecord.empty() &&
        !bestRunsPath.empty()) {
        std::string name = options.strRecord;
        if (!replaysDir.empty() && name.compare(0, replaysDir.size() + 1, replaysDir + "/") == 0)
            name.erase(0, replaysDir.size() + 1);
        if (name.find_first_of(" \t\n\r") == std::string::npos) {
            bestRuns.emplace(bestRunsPath, options.strRecord, name, !GameRuleNames(config.rules).empty());
            theApp.m_pBestRuns = &*bestRuns;
        }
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
        // The game reads its files by bare names from the working directory.
        if (chdir(config.strDataDir.c_str()) != 0) {
            std::fprintf(stderr, "pexa: %s: %s\n", dataDir.c_str(), std::strerror(errno));
            status = 1;
        } else {
            ClearPictureFailures();
            plat::Window().YieldToHost();
            status = RunApplication(options, config, &session);
            ReportPictureFailures(options, dataDir);
            ClearPictureFailures();
            // Back where the program was started, for a caller that goes on
            // in this process.
            if (chdir(startDir.c_str()) != 0)
                std::fprintf(stderr, "pexa: %s: %s\n", startDir.c_str(), std::strerror(errno));
        }
    }

    if (!session.Close(&error)) {
        std::fprintf(stderr, "pexa: %s\n", error.c_str());
        if (status == 0) status = 1;
    }
    if (!session.DemoError().empty()) {
        std::fprintf(stderr, "pexa: %s\n", session.DemoError().c_str());
        if (status == 0) status = 2;
    }
    if (const int sig = plat::PendingSignal(); sig != 0 && options.bHeadless) {
        std::fprintf(stderr, "pexa: ended by signal %d (%s) after %ld ticks\n", sig, strsignal(sig),
                     session.Ticks());
        // Ctrl+C ends a run as Escape does; a termination or hang-up from
        // outside is reported as the shell reports a command it killed.
        if (status == 0 && sig != SIGINT) status = 128 + sig;
    }
    if (render) {
        // A video only of the whole replay, played to its end without a
        // fault; anything else leaves no file.
        if (status == 0 && plat::PendingSignal() == 0) {
            if (!render->Finish(&error)) {
                std::fprintf(stderr, "pexa: --render: %s; %s was not written\n", error.c_str(),
                             options.strOutput.c_str());
                status = 1;
            }
        } else {
            render->Abandon();
            std::fprintf(stderr, "pexa: --render: %s was not written\n", options.strOutput.c_str());
            if (status == 0) status = 1;
        }
    }
    if (status == 0 && !options.strInfo.empty()) std::fputs(InfoReport(options, config, session).c_str(), stdout);
    if (status == 0 && !options.strVerify.empty() && !options.strExpect.empty()) {
        if (const std::string diff = FirstSummaryDifference(expected, session.Games()); !diff.empty()) {
            std::fprintf(stderr, "pexa: %s: the summary differs from %s: %s\n", options.strVerify.c_str(),
                         options.strExpect.c_str(), diff.c_str());
            status = 3;
        }
    }
    if (options.bTimedemo) std::printf("%s\n", session.TimedemoReport().c_str());
    if (options.bTimedemo && !options.bHeadless) std::printf("%s\n", PresentReport().c_str());
    theApp.m_pComforts = nullptr;
    theApp.m_pViewer = nullptr;
    theApp.m_pDrawObserver = nullptr;
    theApp.m_pBestRuns = nullptr;
    plat::Reset();
    res.Clear();
    return status;
}

}  // namespace

std::vector<std::string> PexaDataDirCandidates() {
    std::vector<std::string> dirs{CurrentDir()};
    if (std::string exe = AfxExecutableDir(); !exe.empty()) {
        dirs.push_back(exe + "/" PEXA_DATADIR_FROM_BINDIR);
        dirs.push_back(exe + "/data");
    }
#ifdef PEXA_INSTALL_DATADIR
    dirs.push_back(PEXA_INSTALL_DATADIR);
#endif
    return dirs;
}

std::string PexaDefaultDataDir() {
    const std::vector<std::string> dirs = PexaDataDirCandidates();
    for (const std::string& dir : dirs)
        if (IsFile(dir + "/back.bmp")) return dir;
    return dirs.front();
}

int PexaMain(const std::vector<std::string>& args) {
    int status = RunProgram(args);
    // What was printed must have arrived: a full disk or a closed pipe on
    // standard output is a failure too.
    int err = std::exchange(g_stdoutError, 0);
    if (std::fflush(stdout) != 0) err = errno;
    if (err != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "pexa: standard output: %s\n", err ? std::strerror(err) : "write error");
        std::clearerr(stdout);
        if (status == 0) status = 1;
    }
    return status;
}
