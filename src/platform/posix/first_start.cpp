// The first start from the desktop entry: the sample configuration into the
// working folder, then the port finder, before the panel opens its window.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/prompt_files.h"

#ifndef VORLIN_SAMPLE_FROM_BINDIR
#define VORLIN_SAMPLE_FROM_BINDIR "../share/vorlin/vor-lin.cfg"
#endif

extern char** environ;

namespace vorlin {

namespace {

// Runs program with args and waits for it to end; false when it could not
// be started. The port finder ends by itself once it has tried every port.
bool runAndWait(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        std::fprintf(stderr, "vorlin: cannot start the port finder %s: %s\n", program.c_str(),
                     std::strerror(error));
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

}  // namespace

void setUpFirstStart(const PlatformOptions& options) {
    const std::string folder = posix::programFolder();
    if (putSampleConfiguration(folder.empty() ? folder : folder + "/" + VORLIN_SAMPLE_FROM_BINDIR)) {
        runAndWait(folder + "/kestrava", outputOptionsOf(options));
    }
}

}  // namespace vorlin
