// The process's view of the store: the tree last read from the file, the open key
// handles, and sessions that read it or change it under the store's locks.
#pragma once

#include "key_tree.h"
#include "reg_text.h"
#include "store_file.h"

#include "platform/registry.h"

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace knobset::registry {

struct OpenKey {
    std::size_t root;
    KeyPath path;
    REGSAM access;
    bool deleted = false;
};

class Store;
class Transaction;

// One registry operation. A session holds the in-process lock for its lifetime and
// the file lock (shared to read, exclusive to change); a change is kept only once
// commit() has written it to the file. Inside a transaction of its thread, a session
// works on the transaction's tree and takes no lock of its own.
class Session {
public:
    // handles: only the open handles, not the store (closing works on a bad file).
    enum class Kind { handles, read, write };

    Session(Store& store, Kind kind);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ERROR_SUCCESS, or why the store cannot be used (ERROR_BADDB, ERROR_CANTREAD,
    // ERROR_CANTWRITE).
    LSTATUS status() const { return status_; }

    // Write sessions work on a copy that commit() makes the store's.
    Tree& tree();
    LSTATUS commit();

    // The key a handle names, checked against the current tree.
    LSTATUS resolve(HKEY handle, OpenKey& key);
    Key* find(const OpenKey& key);
    HKEY add_handle(OpenKey key);
    bool close_handle(HKEY handle);
    // Handles of a deleted key and of the keys below it stay deleted, even if a key of
    // the same name is created again.
    void mark_deleted(std::size_t root, const KeyPath& path);

private:
    Store& store_;
    Transaction* joined_;
    std::unique_lock<std::mutex> guard_;
    std::optional<FileLock> fileLock_;
    std::optional<Tree> working_;
    LSTATUS status_ = ERROR_SUCCESS;
};

// Many operations of one thread as one change: they see each other's changes, nobody
// else sees any of them until commit() writes them all in one replacement of the file,
// and every other thread and process waits until the transaction ends, at commit() or
// destruction. Without commit() nothing is kept. A transaction opened inside another
// joins it: its changes are written by the outer one's commit().
class Transaction {
public:
    explicit Transaction(Store& store);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // Whether the store could be locked and read; nothing is written when it could not.
    LSTATUS status() const { return status_; }
    LSTATUS commit();

private:
    friend class Session;

    void end();

    Transaction* outer_;
    std::optional<Session> session_;
    LSTATUS status_;
    bool changed_ = false;
};

class Store {
public:
    static Store& instance();

private:
    friend class Session;

    // Reloads the tree when the path or the file changed since the last read.
    LSTATUS refresh(std::string path);

    std::mutex mutex_;
    std::string path_;
    std::optional<FileIdentity> identity_;
    bool loaded_ = false;
    LSTATUS loadError_ = ERROR_SUCCESS;
    Tree tree_;
    std::unordered_map<ULONG_PTR, OpenKey> handles_;
    ULONG_PTR nextHandle_ = 0x1000;
};

} // namespace knobset::registry
