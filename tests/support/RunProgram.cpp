// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

// Starts a command as a child process, gathers its output through two pipes and reaps it, with
// small readers for text and demo lines beside it. RunPexa and ReadGzipText both go through
// RunProgram, which forks, polls the pipes until both end or the deadline passes, and then waits
// for the exit status. A failed pipe or fork returns the default result, status -1.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                         const std::vector<std::string>& env, int timeoutSeconds) {
    ProgramResult result;
    int outPipe[2], errPipe[2];
    // Close-on-exec drops these descriptors when the program starts; the dup2 copies on 1 and 2 do
    // not carry the flag and stay open.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        // Failures in the child reach the caller as plain exit statuses: 126 for the folder, 127
        // for a program that cannot be started. _exit skips the exit handlers and stdio buffers
        // inherited from the parent.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        // putenv keeps the pointer it is given, hence the copy.
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // While the parent held a write end, its reads would never see end of file and the loop would
    // run to the deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int openCount = 2;
    while (openCount > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        int n = poll(fds, 2, int(left));
        if (n < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            // End of file and a read error both retire the pipe; poll ignores an entry whose fd is
            // negative.
            if (got > 0) {
                (i == 0 ? result.out : result.err).append(buf, size_t(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --openCount;
            }
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    int status = 0;
    // The pipes are closed: the child has exited or is about to (or was killed).
    for (;;) {
        // A child may close its output and run on, so the wait polls every 10 ms and kills it 5
        // seconds past the deadline.
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (w < 0) return result;
        if (std::chrono::steady_clock::now() > deadline + std::chrono::seconds(5)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.timedOut = true;
            break;
        }
        usleep(10000);
    }
    // An exit with 3 gives 3; death by a signal, such as the SIGKILL above, gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ProgramResult RunPexa(const std::vector<std::string>& args, const std::string& cwd,
                      const std::vector<std::string>& env, int timeoutSeconds) {
    std::vector<std::string> argv{PEXA_EXECUTABLE};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, cwd, env, timeoutSeconds);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string ReadGzipText(const std::string& path) {
    ProgramResult r = RunProgram({"gzip", "-dc", path}, "", {}, 60);
    // Output unpacked before gzip failed is dropped, not returned in part.
    return r.status == 0 ? r.out : std::string();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    // "a\n\nb\n" gives "a", "" and "b": a final LF adds no empty line.
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> DemoLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::string& line : Lines(text))
        if (line.empty() || line[0] != '#') lines.push_back(std::move(line));
    return lines;
}
