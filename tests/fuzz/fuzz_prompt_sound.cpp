// The Linux backend's prompt loader: a recording of any bytes in the prompt
// folder is loaded, converted to the audio device's format and queued, as a
// prompt plays. The audio device is SDL's disk device writing to /dev/null
// without waiting, so the conversion runs at full speed. The prompt plays in the background: a foreground
// prompt would wait its recording's time, which a header can make as long as it likes.
#include <SDL.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_platform.h"
#include "platform/posix/prompt_sound.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);
    // Held for the whole run, so each player's start and end of the sound
    // system only counts up and down.
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlin::fuzzing;
    FuzzPlatform files;
    files.diskFolder = scratchFolder() + "/wave";
    ::mkdir(files.diskFolder.c_str(), 0700);
    // One player serves a few hundred inputs, each under a name of its own
    // (the player keeps every recording it converted), so the audio device
    // is not opened for every input.
    static std::unique_ptr<vorlin::posix::PromptSound> sound;
    static unsigned count = 0;
    if (count++ % 500 == 0) {
        sound.reset();
        sound = std::make_unique<vorlin::posix::PromptSound>("");
    }
    const std::string name = "p" + std::to_string(count);
    files.putFile(name + ".wav", std::string_view(reinterpret_cast<const char*>(data), size));
    sound->play(files.diskFolder + "\\" + name, true);
    std::remove((files.diskFolder + "/" + name + ".wav").c_str());
    return 0;
}
