/*
 * Checks which recording resolvePromptFile picks for a prompt name, given files in the working
 * folder's wave/ and in an installed voice folder. Each row builds its own scratch folder,
 * resolves one name and compares the result as a path relative to that folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/prompt_files.h"
#include "scratch_dir.h"

namespace vorlin::posix {
namespace {

using testing::ScratchDir;

TEST(PromptFiles, TheWorkingFoldersRecordingWinsAndEachMissingOneComesFromTheInstalledVoice) {
    struct Row {
        const char* name;
        std::vector<std::string> files;  // relative to the scratch folder
        const char* asked;
        const char* plays;  // relative to the scratch folder; "" for nothing
        // Rows that leave this out get true; false passes an empty installed folder name.
        bool installed = true;
    } rows[] = {
        {"the user's own recording wins",
         {"wave/point.wav", "voice/point.wav"},
         "wave\\point",
         "wave/point.wav"},
        {"a recording missing in wave/ is the installed one",
         {"wave/mhz.wav", "voice/point.wav"},
         "wave\\point",
         "voice/point.wav"},
        {"no wave/ folder at all", {"voice/cing.wav"}, "wave\\cing", "voice/cing.wav"},
        {"the installed name matched without regard to case",
         {"voice/keyer.wav"},
         "wave\\Keyer",
         "voice/keyer.wav"},
        {"a name with its extension", {"voice/usb.wav"}, "wave\\usb.wav", "voice/usb.wav"},
        {"the user's recording in other case still wins",
         {"wave/Power.WAV", "voice/power.wav"},
         "wave\\Power",
         "wave/Power.WAV"},
        {"in neither folder", {"wave/mhz.wav", "voice/mhz.wav"}, "wave\\nc", ""},
        {"a blank name plays nothing", {"voice/point.wav"}, "wave\\ ", ""},
        {"no installed voice", {"wave/mhz.wav"}, "wave\\point", "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new folder for each row keeps one row's recordings from satisfying the next.
        ScratchDir dir;
        for (const std::string& file : r.files) {
            // Four bytes are no playable recording, but they suffice because the choice is made by
            // file name.
            ScratchDir::writeFile(file, "RIFF");
        }
        const std::string installed = r.installed ? (dir.path() / "voice").string() : "";
        std::string plays = resolvePromptFile(r.asked, installed);
        const std::string prefix = dir.path().string() + "/";
        // An installed match carries the absolute scratch path, so "<scratch>/voice/point.wav" is
        // cut to "voice/point.wav"; a relative result is left as it is.
        if (plays.rfind(prefix, 0) == 0) {
            plays = plays.substr(prefix.size());
        }
        EXPECT_EQ(plays, r.plays);
    }
}

}  // namespace
}  // namespace vorlin::posix
