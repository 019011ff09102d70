// CreateMutexW, OpenMutexW, ReleaseMutex, WaitForSingleObject, and the process's table of
// mutex names.
#include "handles/handle_table.h"
#include "lock_folder.h"
#include "mutex_object.h"

#include "platform/kernel.h"
#include "platform/synch.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

using namespace knobset::win32;

namespace {

// A name stays in the table while a handle keeps its mutex alive, as on Windows.
class MutexNames {
public:
    struct Found {
        std::shared_ptr<MutexObject> mutex;
        bool existed = false;
    };

    Found create_or_find(const std::u16string& name, std::string lock_file) {
        std::lock_guard guard(lock_);
        auto& entry = names_[name];
        if (auto existing = entry.lock()) {
            return {std::move(existing), true};
        }
        auto created = std::make_shared<MutexObject>(std::move(lock_file));
        entry = created;
        return {std::move(created), false};
    }

    std::shared_ptr<MutexObject> find(const std::u16string& name) {
        std::lock_guard guard(lock_);
        const auto found = names_.find(name);
        return found == names_.end() ? nullptr : found->second.lock();
    }

private:
    std::mutex lock_;
    // Entries whose mutex has gone are reused by the next mutex of that name.
    std::map<std::u16string, std::weak_ptr<MutexObject>> names_;
};

// Never destroyed, like the handle table.
MutexNames& mutex_names() {
    static auto* const instance = new MutexNames;
    return *instance;
}

bool valid_name(LPCWSTR name) {
    if (std::u16string_view(name).size() > MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return true;
}

} // namespace

extern "C" {

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    if (name == nullptr || name[0] == u'\0') {
        auto mutex = std::make_shared<MutexObject>(std::string());
        if (initialOwner) {
            mutex->try_take_initial_ownership();
        }
        SetLastError(ERROR_SUCCESS);
        return insert_handle(std::move(mutex));
    }
    if (!valid_name(name)) {
        return nullptr;
    }
    // Refuse the name now rather than at the first wait when its folder is unsafe.
    std::string lock_file = lock_file_name(name);
    if (!lock_folder_usable(lock_file)) {
        return nullptr;
    }
    auto found = mutex_names().create_or_find(name, std::move(lock_file));
    // Held by another process: for that process the mutex existed before, so it is not
    // ours initially, as on Windows.
    const bool held_elsewhere =
        !found.existed && initialOwner && !found.mutex->try_take_initial_ownership();
    SetLastError(found.existed || held_elsewhere ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return insert_handle(std::move(found.mutex));
}

HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR name) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto mutex = mutex_names().find(name);
    if (!mutex) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return insert_handle(std::move(mutex));
}

BOOL WINAPI ReleaseMutex(HANDLE handle) {
    const auto mutex = find_handle_as<MutexObject>(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return mutex->release() ? TRUE : FALSE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    const auto mutex = find_handle_as<MutexObject>(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return mutex->wait(milliseconds);
}

} // extern "C"
