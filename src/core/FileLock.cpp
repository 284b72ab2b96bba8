#include "core/FileLock.h"

#include <map>
#include <memory>

std::unique_lock<std::mutex> LockFile(const std::string& path) {
    static std::mutex tableMutex;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::mutex* fileMutex = nullptr;
    {
        std::lock_guard tableLock(tableMutex);
        std::unique_ptr<std::mutex>& entry = locks[path];
        if (!entry) {
            entry = std::make_unique<std::mutex>();
        }
        fileMutex = entry.get();
    }
    return std::unique_lock(*fileMutex);
}
