// A name from outside that passes as a plain file name stays inside the folder it is put in.
#include "FuzzInput.h"
#include "core/FileNames.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view name = FuzzText(data, size);
    if (!IsPlainFileName(name))
        return 0;
    const std::filesystem::path folder = "/data/GetResource";
    const std::filesystem::path joined = (folder / std::string(name)).lexically_normal();
    FuzzCheck(joined.parent_path() == folder,
              "a plain name stays in its folder: " + std::string(name));
    return 0;
}
