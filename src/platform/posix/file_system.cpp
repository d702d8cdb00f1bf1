#include "platform/posix/file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace vorlin::posix {

namespace {

std::string formatNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

// The folder's own record of the names in it, on disk: without it a power
// cut soon after a rename may bring back the old name.
void syncFolderOf(const std::string& name) {
    const std::string::size_type slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool removeFile(const std::string& name) {
    return std::remove(name.c_str()) == 0;
}

bool replaceFile(const std::string& from, const std::string& to) {
    // The new content reaches the disk before it takes the old file's name,
    // so a power cut leaves the old file or the new one, never an empty one.
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A file system that cannot sync (EINVAL) keeps its old behaviour; one
    // that failed to write keeps the old file.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    if (!synced || std::rename(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    syncFolderOf(to);
    return true;
}

std::string localDate() {
    return formatNow("%d-%m-%Y");
}

std::string localTime() {
    return formatNow("%H:%M:%S");
}

}  // namespace vorlin::posix
