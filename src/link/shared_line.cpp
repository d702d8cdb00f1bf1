#include "link/shared_line.h"

#include <algorithm>
#include <chrono>

#include "link/cat.h"
#include "link/radio_timing.h"

namespace vorlin {

namespace {

// The radio's answer to a query comes within this, unless a band change
// runs meanwhile (the radio defers every command until it has ended).
constexpr int kAnswerWindowMs = timing::kAnswerWorstMs + timing::kLinkMarginMs;
// Commands of the other program waiting for the line; a program that writes
// more without reading its answers loses the oldest.
constexpr std::size_t kWaitingCommandsTop = 256;
// Most bytes taken from a port at once (a terminal's input queue).
constexpr int kReadMost = 4096;

// A command that asks, whose answer begins with its letters: the letters
// alone ("FA;"), the sub receiver's "$" ("BW$;"), or a version query
// ("RVM;"). Every other command sets, and the radio answers it with nothing
// (or "?;").
bool isQuery(std::string_view body) {
    if (body.size() < 2) {
        return false;
    }
    if (body.size() == 2) {
        return true;
    }
    return body.size() == 3 && (body[2] == '$' || body.substr(0, 2) == "RV");
}

// The letters an answer begins with: noise before them on the line (a
// glitch, a byte of an answer cut off) is passed over.
std::string lettersOf(const std::string& frame) {
    std::size_t i = 0;
    while (i < frame.size() && !(frame[i] >= 'A' && frame[i] <= 'Z') && frame[i] != '?') {
        ++i;
    }
    return frame.substr(i, 2);
}

void keepTail(std::string& buffer, std::size_t top) {
    if (buffer.size() > top) {
        buffer.erase(0, buffer.size() - top);
    }
}

}  // namespace

SharedLine::SharedLine(Platform& outer, Clock clock)
    : outer_(outer), lines_(outer.serialPorts()), clock_(std::move(clock)) {}

SharedLine::~SharedLine() {
    stopSharing();
}

std::int64_t SharedLine::now() const {
    if (clock_) {
        return clock_();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SharedLine::share(int radioPort, int relayPort) {
    stopSharing();
    {
        std::lock_guard lock(mutex_);
        radio_ = radioPort;
        relay_ = relayPort;
        sharing_ = radioPort > 0 && relayPort > 0;
        stopping_ = false;
    }
    if (!sharing()) {
        return;
    }
    watch_ = lines_.makePortWatch();
    if (watch_) {
        thread_ = watch_->startWaiter([this] { run(); });
    }
}

void SharedLine::stopSharing() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (thread_.joinable()) {
        watch_->wake();
        thread_.join();
    }
    watch_.reset();
    std::lock_guard lock(mutex_);
    sharing_ = false;
}

bool SharedLine::sharing() const {
    return sharing_;
}

std::vector<LineNote> SharedLine::takeNotes() {
    std::lock_guard lock(mutex_);
    std::vector<LineNote> taken;
    taken.swap(notes_);
    return taken;
}

int SharedLine::otherK2() const {
    std::lock_guard lock(mutex_);
    return otherK2_;
}

int SharedLine::otherK3() const {
    std::lock_guard lock(mutex_);
    return otherK3_;
}

void SharedLine::note(LineNote::Kind kind, std::string tag, std::string text) {
    if (notes_.size() >= kNotesTop) {
        // Nobody has taken them for a long time: the oldest records go.
        notes_.erase(notes_.begin());
    }
    notes_.push_back({kind, std::move(tag), std::move(text)});
}

bool SharedLine::turnOf(Side side) const {
    return std::any_of(asked_.begin(), asked_.end(), [side](const Asked& a) { return a.side == side; });
}

// ---- The panel's side

int SharedLine::comBytesWaiting(int port) {
    if (port != radio_ || !sharing()) {
        return outer_.comBytesWaiting(port);
    }
    outer_.flushSpeech();
    std::size_t waiting = 0;
    bool forOther = false;
    {
        std::lock_guard lock(mutex_);
        catchUpLocked();
        waiting = forPanel_.size();
        forOther = !forOther_.empty();
    }
    if (watch_) {
        if (forOther) {
            watch_->wake();
        }
    } else {
        serveOnce(false);
    }
    return static_cast<int>(waiting);
}

int SharedLine::comRead(int port, std::string& buffer, int maximum) {
    if (port != radio_ || !sharing()) {
        return outer_.comRead(port, buffer, maximum);
    }
    outer_.flushSpeech();
    bool forOther = false;
    {
        std::lock_guard lock(mutex_);
        if (forPanel_.empty()) {
            catchUpLocked();
        }
        const std::size_t n = std::min(forPanel_.size(), static_cast<std::size_t>(std::max(maximum, 0)));
        buffer = forPanel_.substr(0, n);
        forPanel_.erase(0, n);
        forOther = !forOther_.empty();
    }
    if (watch_ && forOther) {
        watch_->wake();
    }
    return static_cast<int>(buffer.size());
}

void SharedLine::comWrite(int port, std::string_view bytes) {
    if (port != radio_ || !sharing()) {
        outer_.comWrite(port, bytes);
        return;
    }
    bool queued = false;
    {
        std::lock_guard lock(mutex_);
        const std::int64_t t = now();
        expireLocked(t);
        // The other program's turn runs, or its commands wait for the line:
        // the panel's wait behind them, in order.
        if (turnOf(Side::Other) || !otherCommands_.empty() || !panelWaiting_.empty()) {
            panelWaiting_ += bytes;
            keepTail(panelWaiting_, kBufferTop);
            queued = true;
        } else {
            writeLocked(Side::Panel, bytes, t);
        }
    }
    if (queued && !watch_) {
        serveOnce(false);
    }
}

void SharedLine::comClose(int port) {
    if (sharing() && (port == radio_ || port == relay_)) {
        stopSharing();
    }
    outer_.comClose(port);
}

// ---- The line

void SharedLine::catchUpLocked() {
    const std::int64_t t = now();
    pumpLocked(t);
    expireLocked(t);
    takeTurnsLocked(t);
}

void SharedLine::writeLocked(Side side, std::string_view bytes, std::int64_t t) {
    lastWriter_ = side;
    lastWriteAt_ = t;
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        std::size_t end = bytes.find(';', begin);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        // One write a command, as the radio's own link writes them.
        lines_.comWrite(radio_, bytes.substr(begin, end + 1 - begin));
        const std::string_view body = bytes.substr(begin, end - begin);
        if (mayChangeBand(body)) {
            bandChangeUntil_ = t + timing::kBandChangeMs;
        }
        if (isQuery(body)) {
            const std::int64_t changing = std::max<std::int64_t>(bandChangeUntil_ - t, 0);
            asked_.push_back({side, std::string(body.substr(0, 2)), t + kAnswerWindowMs + changing});
        }
        begin = end + 1;
    }
}

void SharedLine::pumpLocked(std::int64_t t) {
    // One look a call: the backend takes all that has arrived at once.
    if (lines_.comBytesWaiting(radio_) <= 0) {
        return;
    }
    std::string bytes;
    lines_.comRead(radio_, bytes, kReadMost);
    routeLocked(bytes, t);
}

void SharedLine::routeLocked(std::string_view bytes, std::int64_t t) {
    // The start of an answer whose end never came (cut off on the line)
    // belongs to nobody's answer: the panel, which passes over what it
    // cannot read, takes it.
    if (!partial_.empty() && t - partialSince_ > kAnswerWindowMs) {
        deliverLocked(Side::Panel, partial_);
        partial_.clear();
    }
    if (partial_.empty()) {
        partialSince_ = t;
    }
    partial_ += bytes;
    std::size_t end;
    while ((end = partial_.find(';')) != std::string::npos) {
        const std::string frame = partial_.substr(0, end + 1);
        partial_.erase(0, end + 1);
        partialSince_ = t;
        routeFrameLocked(frame, t);
    }
    if (partial_.size() > kBufferTop) {
        deliverLocked(Side::Panel, partial_);
        partial_.clear();
    }
}

void SharedLine::routeFrameLocked(const std::string& frame, std::int64_t t) {
    const std::string letters = lettersOf(frame);
    if (!letters.empty() && letters[0] == '?') {
        // A refusal answers the oldest query still open, or else the last
        // command written.
        Side side = lastWriter_;
        if (!asked_.empty()) {
            side = asked_.front().side;
            asked_.pop_front();
        }
        deliverLocked(side, frame);
        return;
    }
    const auto sameLetters = [&letters](const Asked& a) { return a.letters == letters; };
    if (auto it = std::find_if(asked_.begin(), asked_.end(), sameLetters); it != asked_.end()) {
        const Side side = it->side;
        asked_.erase(it);
        deliverLocked(side, frame);
        return;
    }
    if (auto it = std::find_if(late_.begin(), late_.end(), sameLetters); it != late_.end()) {
        const Side side = it->side;
        late_.erase(it);
        deliverLocked(side, frame);
        return;
    }
    // Nobody asked for it: a frame the radio sent by itself (auto-info), or
    // the answer to a command of the other program's that is not taken as
    // a query.
    if (otherAutoInfo_ > 0) {
        deliverLocked(Side::Other, frame);
        deliverLocked(Side::Panel, frame);
    } else if (lastWriter_ == Side::Other && t - lastWriteAt_ <= kAnswerWindowMs && !turnOf(Side::Panel)) {
        deliverLocked(Side::Other, frame);
    } else {
        deliverLocked(Side::Panel, frame);
    }
}

void SharedLine::deliverLocked(Side side, const std::string& frame) {
    if (side == Side::Panel) {
        forPanel_ += frame;
        keepTail(forPanel_, kBufferTop);
        return;
    }
    if (frame == ";") {
        return;  // an empty answer tells the other program nothing
    }
    forOther_ += frame;
    keepTail(forOther_, kBufferTop);
    note(LineNote::Kind::Log, "***VTX1=", frame);
    if (frame.rfind("FA", 0) == 0 && frame.size() > 5) {
        note(LineNote::Kind::VfoAAnswer, {}, frame);
    }
}

void SharedLine::expireLocked(std::int64_t t) {
    for (auto it = asked_.begin(); it != asked_.end();) {
        if (it->until <= t) {
            late_.push_back({it->side, it->letters, t + kLateKeptMs});
            it = asked_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(late_, [t](const Asked& a) { return a.until <= t; });
}

void SharedLine::takeTurnsLocked(std::int64_t t) {
    if (turnOf(Side::Other) || turnOf(Side::Panel)) {
        return;
    }
    // The line is free. The two sides take it in turn: the panel's commands
    // that waited through the other program's turn go first, then the
    // other's that waited through the panel's.
    if (lastWriter_ == Side::Other && !panelWaiting_.empty()) {
        std::string bytes;
        bytes.swap(panelWaiting_);
        writeLocked(Side::Panel, bytes, t);
        if (turnOf(Side::Panel)) {
            return;
        }
    }
    if (!otherCommands_.empty()) {
        std::string bytes;
        for (const std::string& command : otherCommands_) {
            bytes += command;
        }
        otherCommands_.clear();
        note(LineNote::Kind::Log, "TX=", bytes);
        writeLocked(Side::Other, bytes, t);
        if (turnOf(Side::Other)) {
            return;
        }
    }
    if (!panelWaiting_.empty()) {
        std::string bytes;
        bytes.swap(panelWaiting_);
        writeLocked(Side::Panel, bytes, t);
    }
}

void SharedLine::takeOtherBytesLocked(const std::string& bytes) {
    // A later write starts afresh after a command too long to be one.
    otherOverlong_ = false;
    for (const char c : bytes) {
        if (c != ';') {
            // Bytes outside printable text (a line end, a control byte) are
            // left out: they could cut or change the command the radio gets.
            if (isCommandCharacter(c) && !otherOverlong_) {
                otherInput_ += c;
            }
            if (otherInput_.size() >= 255) {
                // No command is this long: what the same write holds up to
                // the next ";" belongs to it and is dropped too.
                otherInput_.clear();
                otherOverlong_ = true;
            }
            continue;
        }
        std::string body;
        body.swap(otherInput_);
        if (otherOverlong_ || body.empty()) {
            otherOverlong_ = false;
            continue;
        }
        note(LineNote::Kind::Log, "***VRX1=", body + ";");
        const auto digitAt = [&body](std::size_t i) {
            return body.size() == i + 1 && body[i] >= '0' && body[i] <= '9';
        };
        if (body.rfind("AI", 0) == 0 && digitAt(2)) {
            otherAutoInfo_ = body[2] - '0';
        } else if (body.rfind("K2", 0) == 0 && digitAt(2)) {
            otherK2_ = body[2] - '0';
        } else if (body.rfind("K3", 0) == 0 && digitAt(2)) {
            otherK3_ = body[2] - '0';
        } else if (body.rfind("MD", 0) == 0 && digitAt(2)) {
            // The main receiver's mode ("MD$n" is the sub receiver's).
            note(LineNote::Kind::ModeSet, {}, body.substr(2, 1));
        }
        if (otherCommands_.size() >= kWaitingCommandsTop) {
            otherCommands_.pop_front();
        }
        otherCommands_.push_back(body + ";");
    }
}

int SharedLine::serve() {
    return serveOnce(false);
}

int SharedLine::serveOnce(bool watching) {
    int relay = 0;
    {
        std::lock_guard lock(mutex_);
        if (!sharing_) {
            return -1;
        }
        relay = relay_;
    }
    // The pass-through port is this side's alone: read without the lock.
    std::string bytes;
    if (lines_.comBytesWaiting(relay) > 0) {
        lines_.comRead(relay, bytes, kReadMost);
    }
    std::string out;
    int waitMs = -1;
    {
        std::lock_guard lock(mutex_);
        const std::int64_t t = now();
        if (!bytes.empty()) {
            takeOtherBytesLocked(bytes);
        }
        // The other program waits for answers, or for frames it asked the
        // radio to send by itself.
        const bool otherWaits = turnOf(Side::Other) || !otherCommands_.empty() || otherAutoInfo_ > 0;
        if (otherWaits) {
            pumpLocked(t);
        }
        expireLocked(t);
        takeTurnsLocked(t);
        out.swap(forOther_);
        // While the other program waits for an answer, or for the panel's
        // answers to end the panel's turn, the radio's port is watched too,
        // until the last of those answers is due.
        const bool watchRadio = turnOf(Side::Other) || !otherCommands_.empty() || otherAutoInfo_ > 0;
        if (watchRadio && !asked_.empty()) {
            std::int64_t due = asked_.front().until;
            for (const Asked& a : asked_) {
                due = std::min(due, a.until);
            }
            waitMs = static_cast<int>(std::max<std::int64_t>(due - t, 0)) + 1;
        }
        if (watching) {
            watch_->watch(watchRadio ? std::vector<int>{relay_, radio_} : std::vector<int>{relay_});
        }
    }
    if (!out.empty()) {
        lines_.comWrite(relay, out);
    }
    return waitMs;
}

void SharedLine::run() {
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        const int waitMs = serveOnce(true);
        watch_->wait(waitMs);
    }
}

}  // namespace vorlin
