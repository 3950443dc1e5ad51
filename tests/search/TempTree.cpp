#include "TempTree.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

extern char** environ;

TTempTree::TTempTree()
{
    std::string Pattern = (std::filesystem::temp_directory_path() / "pexaro-search-XXXXXX").string();
    if (mkdtemp(Pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    FRoot = Pattern + "/";
}

TTempTree::~TTempTree()
{
    // rm walks relative to open folders, so it also removes trees deeper than a
    // path can name; std::filesystem::remove_all cannot.
    const std::string Path = FRoot.substr(0, FRoot.size() - 1);
    chmod(Path.c_str(), 0700);
    const char* ChangeMode[] = {"chmod", "-R", "u+rwx", Path.c_str(), nullptr};
    const char* Remove[] = {"rm", "-rf", "--", Path.c_str(), nullptr};
    for (const char** Command : {ChangeMode, Remove}) {
        pid_t Child;
        if (posix_spawnp(&Child, Command[0], nullptr, nullptr, const_cast<char**>(Command), environ) == 0) {
            int Status;
            waitpid(Child, &Status, 0);
        }
    }
}

void TTempTree::Folder(const std::string& Relative) const
{
    std::filesystem::create_directories(FRoot + Relative);
}

void TTempTree::File(const std::string& Relative) const
{
    const std::string Path = FRoot + Relative;
    const std::size_t Slash = Path.rfind('/');
    std::filesystem::create_directories(Path.substr(0, Slash));
    const int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Fd < 0)
        throw std::runtime_error("cannot create " + Path);
    close(Fd);
}

void TTempTree::Link(const std::string& Relative, const std::string& Target) const
{
    const std::string Path = FRoot + Relative;
    std::filesystem::create_directories(Path.substr(0, Path.rfind('/')));
    std::filesystem::create_symlink(Target, Path);
}
