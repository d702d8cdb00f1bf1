// The first start from the Start-menu entry: the sample configuration
// installed beside the programs into the working folder, then the port
// finder, before the panel opens its window.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vorlin {

namespace {

std::wstring programFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    std::wstring folder(path, length);
    folder.erase(folder.find_last_of(L"\\/"));
    return folder;
}

std::wstring widened(const std::string& text) {
    return std::filesystem::path(text).wstring();
}

// One argument of a command line as the C runtime splits it: quoted, with
// the quotes and the backslashes before them escaped.
std::wstring quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

}  // namespace

void setUpFirstStart(const PlatformOptions& options) {
    namespace fs = std::filesystem;
    const std::wstring folder = programFolder();
    // The sample is the vor-lin.cfg installed beside the programs.
    if (!putSampleConfiguration(folder.empty() ? fs::path() : fs::path(folder) / L"vor-lin.cfg")) {
        return;
    }
    const std::wstring finder = folder + L"\\kestrava.exe";
    std::wstring commandLine = quoted(finder);
    for (const std::string& arg : outputOptionsOf(options)) {
        commandLine += L" " + quoted(widened(arg));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(finder.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "vorlin: cannot start the port finder %s (error %lu)\n",
                     fs::path(finder).string().c_str(), GetLastError());
        return;
    }
    // The port finder ends by itself once it has tried every port.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace vorlin
