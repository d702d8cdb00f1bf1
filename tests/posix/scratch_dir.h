/*
 * Creates a directory under /tmp and makes it the process's current one while the object lives,
 * then goes back to the previous one and deletes the tree. The current directory belongs to the
 * whole process, so objects that overlap must end in the reverse order of their creation.
 */
#pragma once
// A fresh working directory for one test, removed afterwards: the backend
// resolves dosdevices/, wave/ and its files relative to it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vorlin::posix::testing {

class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/vorlin-posix-XXXXXX";
        path_ = ::mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    // Steps out of the directory before deleting it; the error_code overload keeps a failed
    // removal from throwing out of the destructor.
    ~ScratchDir() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    static void writeFile(const std::string& name, const std::string& bytes) {
        std::filesystem::path p(name);
        if (p.has_parent_path()) {
            std::filesystem::create_directories(p.parent_path());
        }
        std::ofstream(name, std::ios::binary) << bytes;
    }
    // A file that can't be opened reads as an empty string, just as an empty file does.
    static std::string readFile(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

}  // namespace vorlin::posix::testing
