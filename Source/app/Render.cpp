// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Render.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "framework/FilePaths.h"
#include "platform/signals.h"

// Handed to posix_spawn as it is, so ffmpeg runs with the program's own environment.
extern char** environ;

namespace {

// The frame GetPresentedFrame gives.
constexpr int kFrameWidth = 640;
// The size told to ffmpeg in Start and the size of the frames written in OnTickDone both come from
// these two, and must stay the same.
constexpr int kFrameHeight = 480;

// ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}


std::string AbsoluteFromHere(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    return CurrentDir() + "/" + path;
}

// A folder also passes the X_OK test when it can be searched, hence the check for a regular file.
// stat follows links, so a link to a program counts.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// How a child ended, as a phrase: "exit status 1", "killed by signal 9 (Killed)".
std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "status " + std::to_string(status);
}

// Starts args[0] with standard input from `in` (-1: /dev/null) and standard
// output going nowhere; standard error is the program's. Every other
// descriptor stays here (they are all close-on-exec; glibc closes the rest
// too). No signal is blocked in the child.
pid_t Spawn(const std::vector<std::string>& args, int in, std::string* error) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (in >= 0)
        posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // File actions run in the order they were added, so this has to come after the dup2: the other
    // way round `in` would be closed before it was copied to standard input.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> argv;
    // posix_spawn wants pointers to non-const char but does not write through them. They point
    // into `args`, which outlives the call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // No PATH search is made here: args[0] must already be a path, such as FindProgram returns.
    // The error is the return value, not errno.
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        *error = "cannot start " + args[0] + ": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

// Gives the raw wait status, where 0 means a normal exit with status 0, or -1 with errno set when
// waiting failed. A signal that interrupts the wait just starts it again.
int WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// The whole block into a pipe whose reader may be gone. SIGPIPE is held
// back meanwhile: a reader that went away makes the write fail (EPIPE), and
// the signal it raised is taken here, so that it neither ends the run as a
// signal from outside would nor kills the program.
bool WriteToPipe(int fd, const uint8_t* data, size_t size, int* err) {
    sigset_t pipeOnly, old;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
    bool ok = true;
    // A pipe may take part of the block, so the rest is offered again until it is gone. The write
    // waits while the pipe is full, which holds the game back to the encoder's pace.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            ok = false;
            break;
        }
        data += n;
        size -= size_t(n);
    }
    if (!ok && *err == EPIPE) {
        sigset_t pending;
        // With SIGPIPE ignored by the program nothing is pending, hence the test. The zero timeout
        // keeps sigtimedwait from waiting.
        if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
            const timespec now{};
            sigtimedwait(&pipeOnly, nullptr, &now);
        }
    }
    // Must come after the pending SIGPIPE was taken: unblocking it first would deliver it.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Goes by the ending of the last path component, in either case: "Clip.MP4" gives kMp4. A name
// without a dot, or whose one dot comes first (".mp4"), has no ending. `out` is left alone when
// the result is false.
bool VideoFormatOf(const std::string& path, VideoFormat* out) {
    const std::string name = Lower(BaseName(path));
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string ext = name.substr(dot + 1);
    if (ext == "mp4") *out = VideoFormat::kMp4;
    else if (ext == "webm") *out = VideoFormat::kWebm;
    else if (ext == "gif") *out = VideoFormat::kGif;
    else if (ext == "mkv") *out = VideoFormat::kMkv;
    else return false;
    return true;
}

std::string FindProgram(const std::string& name, const std::string& searchPath) {
    if (name.empty()) return "";
    // A name with a slash is a path already and is not looked for in the search path, as in a
    // shell.
    if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? AbsoluteFromHere(name) : "";
    // `<=` lets an empty last element be seen: in "/usr/bin:" the colon is at 8, pos becomes 9,
    // which is the size, and the empty rest stands for the current folder. An empty search path
    // likewise gives one try in ".".
    for (size_t pos = 0; pos <= searchPath.size();) {
        size_t colon = searchPath.find(':', pos);
        if (colon == std::string::npos) colon = searchPath.size();
        const std::string dir = colon == pos ? std::string(".") : searchPath.substr(pos, colon - pos);
        const std::string candidate = dir + "/" + name;
        if (IsExecutableFile(candidate)) return AbsoluteFromHere(candidate);
        pos = colon + 1;
    }
    return "";
}

// Turns one byte per pixel into RGB triples, with each pixel repeated `scale` times across and
// down. Rows follow each other without padding, in the source and in the result. A 640x480 frame
// at scale 2 gives rows of 640 * 2 * 3 = 3840 bytes and 960 of them, 3686400 bytes in all.
void ExpandFrame(const uint8_t* pixels, int width, int height, const std::vector<plat::PaletteEntry>& palette,
                 int scale, std::vector<uint8_t>* rgb) {
    // Zeroed, so that a pixel whose index lies beyond the palette comes out black.
    uint8_t colors[256][3] = {};
    for (size_t i = 0; i < palette.size() && i < 256; ++i) {
        colors[i][0] = palette[i].red;
        colors[i][1] = palette[i].green;
        colors[i][2] = palette[i].blue;
    }
    const size_t rowBytes = size_t(width) * size_t(scale) * 3;
    rgb->resize(rowBytes * size_t(height) * size_t(scale));
    uint8_t* out = rgb->data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = pixels + size_t(y) * size_t(width);
        uint8_t* p = out;
        for (int x = 0; x < width; ++x) {
            const uint8_t* c = colors[src[x]];
            for (int k = 0; k < scale; ++k) {
                *p++ = c[0];
                *p++ = c[1];
                *p++ = c[2];
            }
        }
        // The row just built is copied for the other scale - 1 rows, which is cheaper than
        // expanding the pixels again.
        for (int k = 1; k < scale; ++k) std::memcpy(out + size_t(k) * rowBytes, out, rowBytes);
        out += rowBytes * size_t(scale);
    }
}

// The calls go Start once, OnTickDone after each tick, then Finish. Start runs the ffmpeg that
// encodes the frames arriving by pipe, while the sound collects in a raw file; Finish joins the
// two and renames the result onto the target. Until that rename the target is untouched, and
// Abandon can drop the run.
CVideoRender::CVideoRender(RenderSettings settings, TickMixer mix, int audioRate)
    : m_settings(std::move(settings)), m_mix(std::move(mix)), m_nAudioRate(audioRate) {
    // Cleared once here, so that the later steps need to look at bSound alone.
    if (m_settings.format == VideoFormat::kGif) m_settings.bSound = false;
}

// A render that was not finished leaves no half-made file behind and no ffmpeg running.
CVideoRender::~CVideoRender() {
    if (!m_bDone) Abandon();
}

// Keeps the first reason, as later failures tend to follow from it. Finish reports it; the false
// lets callers write `return Fail(...)`.
bool CVideoRender::Fail(const std::string& why) {
    if (m_strError.empty()) m_strError = why;
    return false;
}

bool CVideoRender::Start(std::string* error) {
    m_bStarted = true;
    // The output is written beside the file its name reaches (through
    // links, as the other outputs are) and renamed onto it when whole.
    m_strTarget = ResolvePath(m_settings.strOutput);
    struct stat st {};
    // A target that does not exist yet is fine, so a failing stat is no error here. The rename in
    // Finish would put a plain file in the place of a device or a pipe.
    if (::stat(m_strTarget.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *error = m_settings.strOutput + ": not a regular file (a render replaces the file)";
        return false;
    }
    // "/v/clip.mp4" gives "/v/.clip.mp4.part-XXXXXX". The part file lies in the target's own
    // folder because rename cannot cross file systems.
    const size_t slash = m_strTarget.rfind('/');
    std::string part = m_strTarget.substr(0, slash + 1) + "." + m_strTarget.substr(slash + 1) + ".part-XXXXXX";
    const int partFd = ::mkstemp(part.data());
    if (partFd < 0) {
        *error = m_settings.strOutput + ": " + std::strerror(errno);
        return false;
    }
    // Set once the file exists; from here on RemoveFiles deletes it.
    m_strPart = part;
    // mkstemp's file is private; the output gets the mode a new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The umask can be read only by setting it, hence the two calls above. A mask of 022 gives
    // 0644. Should this fail the file merely stays private, so the run goes on.
    [[maybe_unused]] const int chmodRc = ::fchmod(partFd, 0666 & ~mask);
    ::close(partFd);

    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, and a relative one is taken from the current folder.
    std::string work = AbsoluteFromHere(tmp && *tmp ? tmp : "/tmp") + "/pexa-render-XXXXXX";
    if (!::mkdtemp(work.data())) {
        *error = "cannot make a working folder in " + work.substr(0, work.rfind('/')) + ": " + std::strerror(errno);
        RemoveFiles();
        return false;
    }
    m_strWork = work;
    m_strVideo = work + "/picture.nut";
    m_strAudio = work + "/sound.raw";
    m_strPalette = work + "/palette.png";

    if (m_settings.bSound) {
        const int fd = ::open(m_strAudio.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        m_pAudio = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (!m_pAudio) {
            *error = m_strAudio + ": " + std::strerror(errno);
            if (fd >= 0) ::close(fd);
            RemoveFiles();
            return false;
        }
        // With a buffer of 1 MiB a full disk may show up long after the fwrite that met it, which
        // is why Finish flushes and checks the file again.
        std::setvbuf(m_pAudio, nullptr, _IOFBF, 1 << 20);
    }

    int fds[2];
    // Close-on-exec matters for the write end: a copy of it left open in ffmpeg would keep the end
    // of the frames from being seen.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        RemoveFiles();
        return false;
    }
#ifdef F_SETPIPE_SZ
    ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);  // fewer, larger writes; the default is fine too
#endif
    const std::string size = std::to_string(kFrameWidth * m_settings.nScale) + "x" +
                             std::to_string(kFrameHeight * m_settings.nScale);
    // Raw video has no header, so the layout, size and rate are stated here, before the -i they
    // belong to. They must match what ExpandFrame produces: at scale 2 the size is "1280x960".
    std::vector<std::string> args = {m_settings.strFfmpeg, "-hide_banner", "-nostdin", "-nostats", "-loglevel",
                                     "error", "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size,
                                     "-framerate", std::to_string(kTicksPerSecond), "-i", "pipe:0"};
    // The colours as BT.709 in the video range, said so in the stream.
    const std::vector<std::string> yuv = {"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
                                          "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                                          "bt709", "-color_range", "tv"};
    // MP4 and WebM get their final picture coding here, and Finish copies it unchanged. GIF and
    // MKV are kept lossless with FFV1: MKV ships that stream, and the GIF's palette is made from
    // exact colours.
    switch (m_settings.format) {
        case VideoFormat::kMp4:
            args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-tune", "animation"});
            args.insert(args.end(), yuv.begin(), yuv.end());
            break;
        case VideoFormat::kWebm:
            args.insert(args.end(), {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-deadline", "good",
                                     "-cpu-used", "4", "-row-mt", "1"});
            args.insert(args.end(), yuv.begin(), yuv.end());
            break;
        case VideoFormat::kGif:
        case VideoFormat::kMkv:
            args.insert(args.end(), {"-c:v", "ffv1"});
            break;
    }
    args.insert(args.end(), {"-f", "nut", "-y", m_strVideo});
    // The child has its own copy of the read end, so ours is closed right after. If it stayed
    // open, a write after ffmpeg's end would fill the pipe and wait forever instead of failing
    // with EPIPE.
    m_nEncoder = Spawn(args, fds[0], error);
    ::close(fds[0]);
    if (m_nEncoder < 0) {
        ::close(fds[1]);
        RemoveFiles();
        return false;
    }
    m_nPipe = fds[1];
    return true;
}

bool CVideoRender::WriteFrame(const std::vector<uint8_t>& rgb) {
    int err = 0;
    // The pipe carries bare pixels, so a frame has to go out whole: missing bytes would shift the
    // frames after it.
    if (WriteToPipe(m_nPipe, rgb.data(), rgb.size(), &err)) return true;
    if (err != EPIPE) return Fail(std::string("the frames could not be handed to ffmpeg: ") + std::strerror(err));
    // ffmpeg has let go of its input: it has ended, or is ending.
    ::close(m_nPipe);
    m_nPipe = -1;
    int status = 0;
    pid_t done = 0;
    // Up to 50 looks, 0.1 s apart, give ffmpeg about 5 seconds to end by itself, so that its own
    // exit status can be reported. After that it is killed.
    for (int tries = 0; tries < 50 && (done = ::waitpid(m_nEncoder, &status, WNOHANG)) == 0; ++tries) {
        const timespec pause{0, 100 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    if (done == 0) {
        ::kill(m_nEncoder, SIGKILL);
        done = ::waitpid(m_nEncoder, &status, 0);
    }
    // The child has been waited for and its number may be given to another process, so Abandon
    // must not signal it.
    m_nEncoder = -1;
    return Fail("ffmpeg ended before the last frame" +
                (done > 0 ? " (" + DescribeStatus(status) + ")" : std::string()));
}

bool CVideoRender::OnTickDone(long nTick) {
    // After a failure or once the pipe is closed, later ticks are refused without touching
    // anything.
    if (!m_strError.empty() || m_nPipe < 0) return false;
    // Ticks are numbered from 1 without gaps; the sound's share below relies on it, and Finish
    // takes 0 as "no tick was rendered".
    m_nTicks = nTick;
    const int w = kFrameWidth;
    const int h = kFrameHeight;
    // Nothing shown yet: a black frame.
    if (!plat::Video().GetPresentedFrame(&m_pixels, &m_palette) || m_pixels.size() != size_t(w) * size_t(h)) {
        // Index 0 with an empty palette is black in ExpandFrame. A frame of another size is
        // replaced as well, since ffmpeg was promised this one.
        m_pixels.assign(size_t(w) * size_t(h), 0);
        m_palette.clear();
    }
    ExpandFrame(m_pixels.data(), w, h, m_palette, m_settings.nScale, &m_rgb);
    if (!WriteFrame(m_rgb)) return false;
    if (m_pAudio) {
        // The tick's share of the sound: whole frames, none lost over the run.
        const int64_t rate = m_nAudioRate;
        // The difference of two rounded-down totals, so the shares add up to nTick * rate /
        // kTicksPerSecond with no drift. At 22050 Hz and, say, 100 ticks a second, tick 1 gets 220
        // - 0 = 220 frames and tick 2 gets 441 - 220 = 221.
        const uint32_t frames = uint32_t(nTick * rate / kTicksPerSecond - (nTick - 1) * rate / kTicksPerSecond);
        const std::vector<int16_t> samples = m_mix(frames);
        if (std::fwrite(samples.data(), sizeof(int16_t), samples.size(), m_pAudio) != samples.size())
            return Fail(m_strAudio + ": " + std::strerror(errno));
    }
    Progress(false);
    return true;
}

void CVideoRender::Progress(bool bFinal) {
    if (!m_settings.bProgress) return;
    const long total = m_settings.nTotalTicks;
    const int percent = total > 0 ? int(std::min<long>(100, m_nTicks * 100 / total)) : -1;
    // With a known total a line is printed when the percentage changes: of 5000 ticks, tick 50
    // reaches 1% and ticks 51 to 99 print nothing. Without one, every 100th tick prints.
    if (!bFinal && (total > 0 ? percent == m_nLastPercent : m_nTicks % 100 != 0)) return;
    m_nLastPercent = percent;
    const std::string name = BaseName(m_settings.strOutput);
    char line[512];
    if (bFinal)
        std::snprintf(line, sizeof line, "pexa: rendering %s: %ld ticks, writing the file", name.c_str(), m_nTicks);
    else if (total > 0)
        std::snprintf(line, sizeof line, "pexa: rendering %s: %ld of %ld ticks (%d%%)", name.c_str(), m_nTicks, total,
                      percent);
    else
        std::snprintf(line, sizeof line, "pexa: rendering %s: %ld ticks", name.c_str(), m_nTicks);
    const size_t width = std::strlen(line);
    // The carriage return writes over the last line, and spaces cover what a longer one left:
    // after 60 characters, a line of 52 is followed by 8 spaces.
    std::fprintf(stderr, "\r%s%*s", line, int(m_nLineWidth > width ? m_nLineWidth - width : 0), "");
    std::fflush(stderr);
    m_nLineWidth = width;
}

// Closes an open progress line, so that an error message starts on a line of its own. A width of 0
// means no line is open.
void CVideoRender::EndProgressLine() {
    if (m_nLineWidth == 0) return;
    std::fputc('\n', stderr);
    m_nLineWidth = 0;
}

bool CVideoRender::WaitEncoder(std::string* error) {
    const int status = WaitFor(m_nEncoder);
    // Reset before the status is looked at, so that Abandon on the failure path does not kill or
    // wait for a child already gone.
    m_nEncoder = -1;
    if (status != 0) {
        *error = "ffmpeg failed encoding the frames (" + (status < 0 ? std::string(std::strerror(errno))
                                                                     : DescribeStatus(status)) + ")";
        return false;
    }
    return true;
}

// Runs one ffmpeg to its end, with nothing on its standard input. `what` completes "ffmpeg failed
// ...", as in "making the palette".
bool CVideoRender::RunStep(const std::vector<std::string>& args, const char* what, std::string* error) {
    const pid_t pid = Spawn(args, -1, error);
    if (pid < 0) return false;
    const int status = WaitFor(pid);
    if (status != 0) {
        *error = std::string("ffmpeg failed ") + what + " (" +
                 (status < 0 ? std::string(std::strerror(errno)) : DescribeStatus(status)) + ")";
        return false;
    }
    return true;
}

bool CVideoRender::Finish(std::string* error) {
    // Each failure after this leaves through here. Abandon also sets m_bDone, so a render that
    // failed cannot be finished later.
    auto fail = [&](const std::string& why) {
        EndProgressLine();
        *error = why;
        Abandon();
        return false;
    };
    // A second call after a success ends here too; the finished file stays, as m_strPart is empty
    // by then.
    if (!m_bStarted || m_bDone) return fail("the render was not started");
    if (!m_strError.empty()) return fail(m_strError);
    if (m_nTicks == 0) return fail("nothing to render: the replay has no tick");
    // Shown before the waiting starts, as the encoder may still have frames to work through.
    Progress(true);
    // The end of the frames; the picture is encoded once ffmpeg has ended.
    ::close(m_nPipe);
    m_nPipe = -1;
    std::string why;
    if (!WaitEncoder(&why)) return fail(why);
    if (m_pAudio) {
        // fflush brings out the last buffered samples and ferror tells of earlier failed writes.
        // errno is saved next because fclose may change it.
        const bool ok = std::fflush(m_pAudio) == 0 && !std::ferror(m_pAudio);
        const int err = errno;
        std::fclose(m_pAudio);
        m_pAudio = nullptr;
        if (!ok) return fail(m_strAudio + ": " + std::strerror(err));
    }

    const std::vector<std::string> common = {m_settings.strFfmpeg, "-hide_banner", "-nostdin", "-nostats",
                                             "-loglevel", "error"};
    auto with = [&](std::initializer_list<std::string> more) {
        std::vector<std::string> args = common;
        args.insert(args.end(), more);
        return args;
    };
    // palettegen gives its palette after the last frame, and the clip is then read again to apply
    // it. This is why the frames go to a file first.
    if (m_settings.format == VideoFormat::kGif) {
        // One palette for the whole clip (the game's frames have few colours),
        // then every frame through it, undithered.
        if (!RunStep(with({"-i", m_strVideo, "-vf", "palettegen=max_colors=256:reserve_transparent=0:stats_mode=full",
                           "-frames:v", "1", "-update", "1", "-f", "image2", "-y", m_strPalette}),
                     "making the palette", &why) ||
            !RunStep(with({"-i", m_strVideo, "-i", m_strPalette, "-lavfi", "[0:v][1:v]paletteuse=dither=none",
                           "-loop", "0", "-f", "gif", "-y", m_strPart}),
                     "making the GIF", &why))
            return fail(why);
    } else {
        std::vector<std::string> args = with({"-i", m_strVideo});
        // The sound file has no header either: byte order, rate and channel count go before its
        // -i. The samples were written as they lie in memory, so the order is that of the machine.
        if (m_settings.bSound)
            args.insert(args.end(), {"-f", std::endian::native == std::endian::little ? "s16le" : "s16be", "-ar",
                                     std::to_string(m_nAudioRate), "-ac", "2", "-i", m_strAudio, "-map", "0:v",
                                     "-map", "1:a"});
        // The picture was encoded while the game ran; coding it again would cost time and quality.
        args.insert(args.end(), {"-c:v", "copy"});
        switch (m_settings.format) {
            case VideoFormat::kMp4:
                if (m_settings.bSound) args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
                // The format is named with -f because the part file's name ends in random letters,
                // from which ffmpeg could not tell it. faststart moves the index to the front, so
                // playback can begin before the whole file has arrived.
                args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4"});
                break;
            case VideoFormat::kWebm:
                // Opus does not take rates such as 44100 Hz, so the sound is resampled to 48000.
                if (m_settings.bSound) args.insert(args.end(), {"-c:a", "libopus", "-b:a", "128k", "-ar", "48000"});
                args.insert(args.end(), {"-f", "webm"});
                break;
            case VideoFormat::kMkv:
            // Listed to cover the enum; a GIF took the branch above.
            case VideoFormat::kGif:
                if (m_settings.bSound) args.insert(args.end(), {"-c:a", "flac"});
                args.insert(args.end(), {"-f", "matroska"});
                break;
        }
        // -y is needed, since mkstemp has already created the part file and ffmpeg would refuse to
        // overwrite it.
        args.insert(args.end(), {"-y", m_strPart});
        if (!RunStep(args, "putting the picture and the sound together", &why)) return fail(why);
    }
    // Interrupted meanwhile (ffmpeg may have stopped early on it too).
    if (const int sig = plat::PendingSignal(); sig != 0)
        return fail(std::string("interrupted by signal ") + std::to_string(sig) + " (" + strsignal(sig) + ")");
    // Replaces the target in one step: whoever opens the name gets the old file or the whole new
    // one.
    if (::rename(m_strPart.c_str(), m_strTarget.c_str()) != 0)
        return fail(m_settings.strOutput + ": " + std::strerror(errno));
    // That name is gone now, so RemoveFiles has just the working folder left to clear.
    m_strPart.clear();
    RemoveFiles();
    m_bDone = true;
    if (m_settings.bProgress) {
        char line[512];
        // The fraction is in hundredths and needs kTicksPerSecond to divide 100. With 50 ticks a
        // second, 125 ticks give 2 and a rest of 25 * 2 = 50, shown as 2.50 s.
        std::snprintf(line, sizeof line, "pexa: rendered %s: %ld ticks (%ld.%02ld s)",
                      BaseName(m_settings.strOutput).c_str(), m_nTicks, m_nTicks / kTicksPerSecond,
                      m_nTicks % kTicksPerSecond * (100 / kTicksPerSecond));
        const size_t width = std::strlen(line);
        std::fprintf(stderr, "\r%s%*s\n", line, int(m_nLineWidth > width ? m_nLineWidth - width : 0), "");
        m_nLineWidth = 0;
    }
    return true;
}

// Stops the child before removing the files, so that nothing is still writing in the working
// folder. Each handle is reset once released, which makes a second call harmless.
void CVideoRender::Abandon() {
    if (m_nPipe >= 0) {
        ::close(m_nPipe);
        m_nPipe = -1;
    }
    // The test also guards the kill: a process number of -1 would signal every process the user
    // may signal.
    if (m_nEncoder > 0) {
        ::kill(m_nEncoder, SIGKILL);
        WaitFor(m_nEncoder);
        m_nEncoder = -1;
    }
    if (m_pAudio) {
        std::fclose(m_pAudio);
        m_pAudio = nullptr;
    }
    RemoveFiles();
    m_bDone = true;
}

void CVideoRender::RemoveFiles() {
    if (!m_strPart.empty()) ::unlink(m_strPart.c_str());
    m_strPart.clear();
    if (m_strWork.empty()) return;
    // Some of these may not have been made, and a failing unlink is ignored. They go first because
    // rmdir removes only an empty folder.
    for (const std::string* path : {&m_strVideo, &m_strAudio, &m_strPalette}) ::unlink(path->c_str());
    ::rmdir(m_strWork.c_str());
    m_strWork.clear();
}
