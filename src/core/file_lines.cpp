/*
 * Writes the lines under a temporary name, reads them back and compares them, and only then
 * renames the file over the real one. Until that rename the old file is not touched.
 */
#include "core/file_lines.h"

namespace vorlin {

bool fileHolds(Platform& platform, const std::string& name, const std::vector<std::string>& lines) {
    int handle = 0;
    if (!platform.openText(handle, name, 'R')) {
        return false;
    }
    bool same = true;
    std::string line;
    for (const std::string& expected : lines) {
        if (!platform.readLine(handle, line) || line != expected) {
            same = false;
            break;
        }
    }
    // A further readable line means the file is longer than expected, even though its beginning
    // matched.
    if (same && platform.readLine(handle, line)) {
        same = false;
    }
    platform.closeText(handle);
    return same;
}

bool replaceFileLines(Platform& platform, int& handle, const std::string& name,
                      const std::string& temporaryName, const std::vector<std::string>& lines) {
    if (!platform.openText(handle, temporaryName, 'W')) {
        handle = 0;
        return false;
    }
    for (const std::string& line : lines) {
        platform.writeLine(handle, line);
    }
    // Closed before the check, because fileHolds opens the same file again by name.
    platform.closeText(handle);
    handle = 0;
    if (!fileHolds(platform, temporaryName, lines) || !platform.renameFile(temporaryName, name)) {
        platform.deleteFile(temporaryName);
        return false;
    }
    return true;
}

}  // namespace vorlin
