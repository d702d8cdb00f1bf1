#include "platform/posix/file_system.h"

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

}  // namespace

bool removeFile(const std::string& name) {
    return std::remove(name.c_str()) == 0;
}

bool replaceFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string localDate() {
    return formatNow("%d-%m-%Y");
}

std::string localTime() {
    return formatNow("%H:%M:%S");
}

}  // namespace vorlin::posix
