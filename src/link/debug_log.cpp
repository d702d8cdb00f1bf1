/*
 * Writes an optional debug log through one shared handle, s.debugFile, where 0 means no file is
 * open and records are dropped.
 */
#include "link/debug_log.h"

#include <string>

namespace vorlin {

void openDebugLog(PanelState& s) {
    // Only a configuration that asks for the log may create or empty debug.dat.
    if (s.debugEnabled != 1) {
        return;
    }
    if (!s.platform.openText(s.debugFile, "debug.dat", 'W')) {
        return;
    }
    const std::string header =
        "VORLIN " + s.versionText + "  " + s.platform.currentDate() + "   " + s.platform.currentTime();
    s.platform.writeLine(s.debugFile, Text(header).view());
}

void writeDebugRecord(PanelState& s, std::string_view tag, std::string_view text) {
    if (s.debugEnabled != 1 || s.debugFile == 0) {
        return;
    }
    // No separator is added: tag "TX=" with text "FA;" gives "TX=FA;".
    std::string record(tag);
    record.append(text);
    s.platform.writeLine(s.debugFile, Text(record).view());
}

void closeDebugLog(PanelState& s) {
    // Tests only the handle, so clearing debugEnabled meanwhile does not prevent closing.
    if (s.debugFile != 0) {
        s.platform.closeText(s.debugFile);
    }
}

}  // namespace vorlin
