// The port finder: configuration files of each kind, as real files, and the
// answers of a radio on one port. The input: a byte whose lowest four bits
// say which of vor-lin.cfg, vorlin.cfg, brenox.cfg and quimel.cfg exist and
// whose next bit makes COM1 a port that opens but never answers; a byte for
// the radio's port (0 none); then the contents of the files that exist, in
// that order, each ended by the line "@@end@@"; then the radio's answers, a
// length byte and the bytes for each write to its port.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "fake/vocabulary.h"
#include "finder/port_finder.h"
#include "fuzz/fuzz_platform.h"

namespace {

const vorlin::testing::AllowUnknownPrompts anyPrompt;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlin;
    using namespace vorlin::fuzzing;
    Input in(data, size);
    FuzzPlatform fake;
    fake.radioPort = FuzzPlatform::kEveryPort;
    fake.diskFolder = scratchFolder();
    for (const auto& candidate : kConfigCandidates) {
        std::remove((fake.diskFolder + "/" + candidate.name).c_str());
        std::remove((fake.diskFolder + "/" + candidate.name + ".new").c_str());
    }

    const std::uint8_t files = in.byte();
    const int radioPort = in.byte();
    if ((files & 16) != 0) {
        fake.port(1);
    }
    for (std::size_t i = 0; i < kConfigCandidates.size(); ++i) {
        if ((files & (1 << i)) != 0) {
            fake.putFile(kConfigCandidates[i].name, in.upTo("\n@@end@@\n"));
        }
    }
    std::deque<std::string> answers;
    while (!in.done()) {
        answers.push_back(in.bytes(in.byte()));
    }
    if (radioPort != 0) {
        fake.port(radioPort).responder = [&answers](testing::FakePort&, const std::string&) {
            if (answers.empty()) {
                return std::string{};
            }
            std::string next = std::move(answers.front());
            answers.pop_front();
            return next;
        };
    }

    FinderState f{fake};
    scanPorts(f);
    updateConfiguration(f);

    if (f.scanResult == 1 && f.configKind != 0) {
        const auto lines = linesOf(fake.fileBytes(f.configName));
        if (lines.size() < 2 || lines[0] != "com=" + std::to_string(f.foundPort) ||
            lines[1] != "speed=" + std::to_string(f.foundBaud)) {
            fail("the configuration does not name the port and speed found", fake.fileBytes(f.configName));
        }
        if (lines.size() > static_cast<std::size_t>(kConfigLineCount)) {
            fail("the configuration grew past its lines", fake.fileBytes(f.configName));
        }
    }
    for (const auto& candidate : kConfigCandidates) {
        if (!fake.fileBytes(std::string(candidate.name) + ".new").empty()) {
            fail("a new configuration left beside the old one", candidate.name);
        }
    }
    return 0;
}
