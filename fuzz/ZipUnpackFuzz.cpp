// The firmware archive unpacker on any bytes. Whatever the archive holds, nothing is written
// outside the target folder, no symbolic link is made, no temporary file is left behind, and
// memory and time stay within libFuzzer's limits.
#include "FuzzInput.h"
#include "core/TemporaryNames.h"
#include "update/Unpacker.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

bool Inside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder root;
    const fs::path archive = root.Path() / "in.zip";
    const fs::path out = root.Path() / "out";
    const fs::path target = out / "FW";
    fs::remove_all(out);
    fs::create_directories(out);
    std::ofstream(archive, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    const UnpackResult result = UnpackArchive(archive.string(), target.string());

    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root.Path())) {
        const fs::path& path = entry.path();
        if (path == archive || path == out)
            continue;
        FuzzCheck(Inside(path, target), "written outside the target folder: " + path.string());
        FuzzCheck(!entry.is_symlink(), "a symbolic link was made: " + path.string());
        FuzzCheck(TemporaryOwner(path.filename().string()) != CurrentTemporaryWriter(),
                  "a temporary file was left: " + path.string());
        files += entry.is_regular_file() ? 1 : 0;
    }
    FuzzCheck(!result || files <= result.files, "more files than the unpacker wrote");
    return 0;
}
