#include "core/RegularFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>

std::string RegularFileProblem(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::error_code(errno, std::system_category()).message();
    if (S_ISDIR(status.st_mode))
        return std::error_code(EISDIR, std::system_category()).message();
    if (!S_ISREG(status.st_mode))
        return "Not a regular file";
    return {};
}
