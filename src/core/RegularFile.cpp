#include "core/RegularFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace {

std::string SystemErrorText(int error) {
    return std::error_code(error, std::system_category()).message();
}

} // namespace

int RegularFileError(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return errno;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    return S_ISREG(status.st_mode) ? 0 : EINVAL;
}

// stat itself never fails with EINVAL, so that error stands for a file of another kind.
std::string RegularFileProblem(const std::string& path) {
    const int error = RegularFileError(path);
    if (error == 0)
        return {};
    if (error == EINVAL)
        return "Not a regular file";
    return SystemErrorText(error);
}
