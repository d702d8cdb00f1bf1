/*
 * Stands in for the real platform in tests by keeping ports, files, timers, the window and the
 * input queue in memory. Port writes, prompts and printed text go into one journal in the order
 * they happen, and said, session and drawn read it back as strings. Events queued by a test reach
 * the handler stored by openWindow when waitForEvents runs. A port must exist in ports_ and be
 * opened by comOpen before reads and writes on it have any effect, and text files are read and
 * written through handles from openText.
 */
#include "fake/fake_platform.h"

#include <algorithm>

#include "fake/vocabulary.h"

namespace vorlin::testing {

FakePlatform::FakePlatform() = default;

// Null for an invalid, unknown or closed port, which turns the calls built on it into no-ops. The
// pointer leads into ports_, so changes made through it last.
FakePort* FakePlatform::openPort(int n) {
    if (!valid(n)) {
        return nullptr;
    }
    auto it = ports_.find(n);
    if (it == ports_.end() || !it->second.open) {
        return nullptr;
    }
    return &it->second;
}

int FakePlatform::comOpen(int port, int baudRate) {
    if (!valid(port)) {
        return 0;
    }
    auto it = ports_.find(port);
    // A port that is already open is refused, as is one that does not exist. Unread bytes and
    // recorded writes are kept across a close and a new open.
    if (it == ports_.end() || !it->second.exists || it->second.open) {
        return 0;
    }
    FakePort& p = it->second;
    p.open = true;
    p.baudRate = baudRate;
    p.stopBits = 1;
    p.readsAtOnce = false;
    ++p.openCount;
    return 1;
}

void FakePlatform::comReadReturnsAtOnce(int port) {
    if (FakePort* p = openPort(port)) {
        p->readsAtOnce = true;
    }
}

void FakePlatform::comSetLine(int port, int dataBits, int parity, int stopBitCode) {
    if (FakePort* p = openPort(port)) {
        p->dataBits = dataBits;
        p->parity = parity;
        // Code 1 means one stop bit, any other code two.
        p->stopBits = stopBitCode == 1 ? 1 : 2;
    }
}

int FakePlatform::comBytesWaiting(int port) {
    FakePort* p = openPort(port);
    return p ? static_cast<int>(p->incoming.size()) : 0;
}

int FakePlatform::comRead(int port, std::string& buffer, int maximum) {
    FakePort* p = openPort(port);
    if (!p) {
        return 0;
    }
    p->readMaximums.push_back(maximum);
    // A negative maximum becomes 0 before the cast, which would otherwise make it a huge count and
    // hand over everything. With 5 bytes waiting and a maximum of 3, 3 are returned and 2 stay
    // queued.
    const std::size_t n = std::min(p->incoming.size(), static_cast<std::size_t>(std::max(maximum, 0)));
    buffer = p->incoming.substr(0, n);
    p->incoming.erase(0, n);
    return static_cast<int>(n);
}

void FakePlatform::comWrite(int port, std::string_view bytes) {
    FakePort* p = openPort(port);
    if (!p) {
        return;
    }
    std::string written(bytes);
    p->writes.push_back(written);
    FakeEntry e;
    e.kind = FakeEntry::Kind::Write;
    e.port = port;
    e.text = written;
    journal.push_back(e);
    // The answer is made during the write and joins the end of incoming, so the next comRead can
    // already fetch it.
    if (p->responder) {
        p->incoming += p->responder(*p, written);
    }
}

void FakePlatform::comClose(int port) {
    if (FakePort* p = openPort(port)) {
        p->open = false;
    }
}

void FakePlatform::playWave(const std::string& path, bool background) {
    const auto cut = path.find_last_of("\\/");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    checkVocabulary(name);
    FakeEntry e;
    e.kind = FakeEntry::Kind::Say;
    e.text = name;
    e.background = background;
    journal.push_back(e);
    // Called once the journal entry is in place, so the callback finds this prompt as the last
    // entry.
    if (onSay) {
        onSay(name);
    }
}

bool FakePlatform::openWindow(int x, int y, int width, int height, const std::string& title,
                              MessageHandler h) {
    if (windowFails) {
        return false;
    }
    windowOpen = true;
    windowX = x;
    windowY = y;
    windowWidth = width;
    windowHeight = height;
    windowTitle = title;
    handler = std::move(h);
    return true;
}

void FakePlatform::moveTo(int x, int y) {
    textX_ = x;
    textY_ = y;
}

void FakePlatform::print(std::string_view text) {
    std::string t(text);
    if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0) {
        t.erase(t.size() - 2);
    }
    FakeEntry e;
    e.kind = FakeEntry::Kind::Draw;
    e.text = t;
    e.drawing = FakeDrawing{textX_, textY_, face_, points_, weight_, t};
    journal.push_back(e);
    // Every character counts as 10 wide: after "abc" printed at x 5 the next print starts at x 35,
    // on the same y.
    textX_ += 10 * static_cast<int>(t.size());
}

void FakePlatform::setFont(const std::string& face, int points, int weight) {
    face_ = face;
    points_ = points;
    weight_ = weight;
}

void FakePlatform::startTimer(int milliseconds, int id) {
    // Only the interval is recorded and no time runs here. A second start with the same id
    // replaces the first interval.
    timers[id] = milliseconds;
}

void FakePlatform::stopTimer(int id) {
    timers.erase(id);
}

void FakePlatform::waitForEvents() {
    // With nothing queued the program is asked to close, so a loop that waits until then ends
    // instead of spinning for ever.
    if (events.empty()) {
        deliver(kWmClose, 0);
        return;
    }
    while (!events.empty()) {
        // Copied and removed before delivery, so the handler may queue more events; the same call
        // delivers those too.
        auto [message, parameter] = events.front();
        events.pop_front();
        deliver(message, parameter);
    }
}

int FakePlatform::deliver(int message, int parameter) {
    return handler ? handler(message, parameter) : 0;
}

void FakePlatform::closeWindow() {
    // The handler stays, so deliver still reaches it after closing.
    windowOpen = false;
}

void FakePlatform::queueKey(int virtualKey) {
    events.emplace_back(kWmKeyDown, virtualKey);
    events.emplace_back(kWmKeyUp, virtualKey);
}

// 'R' needs an existing file, 'W' starts it empty, 'A' keeps what is there and creates a missing
// one. When opening fails, handle is left as it was.
bool FakePlatform::openText(int& handle, const std::string& name, char mode) {
    if (mode == 'R') {
        if (files.find(name) == files.end()) {
            return false;
        }
    } else if (mode == 'W' || mode == 'A') {
        if (unwritableFiles.count(name) != 0) {
            return false;
        }
        if (mode == 'W' || files.find(name) == files.end()) {
            files[name].clear();
        }
    } else {
        return false;
    }
    const int h = nextHandle_++;
    openFiles_[h] = OpenFile{name, mode, 0};
    handle = h;
    return true;
}

bool FakePlatform::readLine(int handle, std::string& buffer) {
    auto it = openFiles_.find(handle);
    if (handle == 0 || it == openFiles_.end()) {
        return false;
    }
    const std::string& content = files[it->second.name];
    std::size_t& pos = it->second.position;
    // At the end of the file buffer is emptied, while an unknown handle leaves it untouched.
    if (pos >= content.size()) {
        buffer.clear();
        return false;
    }
    std::size_t end = pos;
    while (end < content.size() && content[end] != '\r' && content[end] != '\n') {
        ++end;
    }
    // A line gives at most 255 characters, and the position still moves to its end: of 300
    // characters the last 45 are dropped, not returned by the next read.
    buffer = content.substr(pos, std::min<std::size_t>(end - pos, 255));
    pos = end;
    // "\r\n", a lone "\r" and a lone "\n" each count as one line end, so "a\n\nb" reads as "a", an
    // empty line and "b".
    if (pos < content.size() && content[pos] == '\r') {
        ++pos;
        if (pos < content.size() && content[pos] == '\n') {
            ++pos;
        }
    } else if (pos < content.size() && content[pos] == '\n') {
        ++pos;
    }
    return true;
}

void FakePlatform::writeLine(int handle, std::string_view text) {
    auto it = openFiles_.find(handle);
    if (handle == 0 || it == openFiles_.end() || it->second.mode == 'R') {
        return;
    }
    std::string& content = files[it->second.name];
    // Appending serves both modes, since 'W' has already emptied the file on opening.
    content.append(text);
    content.append("\r\n");
}

void FakePlatform::closeText(int& handle) {
    openFiles_.erase(handle);
    // Zeroed so that later reads and writes through the same variable are refused.
    handle = 0;
}

bool FakePlatform::deleteFile(const std::string& name) {
    if (unwritableFiles.count(name) != 0) {
        return false;
    }
    return files.erase(name) > 0;
}

bool FakePlatform::renameFile(const std::string& from, const std::string& to) {
    auto it = files.find(from);
    if (it == files.end() || unwritableFiles.count(to) != 0) {
        return false;
    }
    files[to] = it->second;
    files.erase(from);
    return true;
}

std::string FakePlatform::consoleReadKey() {
    if (consoleKeys.empty()) {
        return {};
    }
    std::string k = consoleKeys.front();
    consoleKeys.pop_front();
    return k;
}

std::vector<std::string> FakePlatform::said() const {
    std::vector<std::string> r;
    for (const auto& e : journal) {
        if (e.kind == FakeEntry::Kind::Say) {
            r.push_back(e.text);
        }
    }
    return r;
}

std::vector<std::string> FakePlatform::written(int n) const {
    auto it = ports_.find(n);
    return it == ports_.end() ? std::vector<std::string>{} : it->second.writes;
}

// Writes to port n and all prompts, in the order they happened, so a test can check what was said
// between two commands. Writes to other ports and drawn text are left out.
std::vector<std::string> FakePlatform::session(int n) const {
    std::vector<std::string> r;
    for (const auto& e : journal) {
        if (e.kind == FakeEntry::Kind::Write && e.port == n) {
            r.push_back("> " + e.text);
        } else if (e.kind == FakeEntry::Kind::Say) {
            r.push_back((e.background ? "say& " : "say ") + e.text);
        }
    }
    return r;
}

std::vector<std::string> FakePlatform::drawn(bool withFonts) const {
    std::vector<std::string> r;
    for (const auto& e : journal) {
        if (e.kind != FakeEntry::Kind::Draw) {
            continue;
        }
        const auto& d = e.drawing;
        std::string s = std::to_string(d.x) + "," + std::to_string(d.y) + " ";
        if (withFonts) {
            s += d.face + "/" + std::to_string(d.points) + "/" + std::to_string(d.weight) + " ";
        }
        r.push_back(s + d.text);
    }
    return r;
}

std::string FakePlatform::fileText(const std::string& name) const {
    auto it = files.find(name);
    return it == files.end() ? std::string{} : it->second;
}

// Splits at "\r\n" only. Text after the last line end is still a line, but a closing line end adds
// no empty one: "a\r\nb" and "a\r\nb\r\n" both give "a" and "b".
std::vector<std::string> FakePlatform::fileLines(const std::string& name) const {
    std::vector<std::string> lines;
    const std::string content = fileText(name);
    std::size_t pos = 0;
    while (pos < content.size()) {
        auto end = content.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(content.substr(pos));
            break;
        }
        lines.push_back(content.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// Replaces the whole content without looking at unwritableFiles; an empty list leaves an empty
// file that exists and can be opened with 'R'.
void FakePlatform::setFileLines(const std::string& name, const std::vector<std::string>& lines) {
    std::string content;
    for (const auto& l : lines) {
        content += l + "\r\n";
    }
    files[name] = content;
}

}  // namespace vorlin::testing
