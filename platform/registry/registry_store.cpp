#include "registry_store.h"

#include "case_fold.h"

#include <algorithm>

namespace knobset::registry {

namespace {

// The transaction open on this thread, if any.
thread_local Transaction* current_transaction = nullptr;

} // namespace

Store& Store::instance() {
    static Store store;
    return store;
}

LSTATUS Store::refresh(std::string path) {
    if (loaded_ && path == path_ && identify_store_file(path) == identity_) {
        return loadError_;
    }
    FileContent content = read_store_file(path);
    path_ = std::move(path);
    identity_ = content.identity;
    loaded_ = true;
    tree_ = Tree();
    loadError_ = content.error;
    if (loadError_ == ERROR_SUCCESS && content.identity &&
        parse_registry_text(content.text, tree_)) {
        tree_ = Tree();
        loadError_ = ERROR_BADDB;
    }
    if (loadError_ == ERROR_CANTREAD) {
        // Unreadable now may be readable later: try again next time.
        loaded_ = false;
    }
    return loadError_;
}

Session::Session(Store& store, Kind kind) : store_(store), joined_(current_transaction) {
    if (joined_ != nullptr) {
        status_ = joined_->status();
        return;
    }
    guard_ = std::unique_lock(store_.mutex_);
    if (kind == Kind::handles) {
        return;
    }
    std::string path = follow_links(store_path());
    fileLock_ = FileLock::acquire(path, kind == Kind::write ? FileLock::Mode::exclusive
                                                            : FileLock::Mode::shared);
    if (!fileLock_) {
        status_ = kind == Kind::write ? ERROR_CANTWRITE : ERROR_CANTREAD;
        return;
    }
    status_ = store_.refresh(std::move(path));
    if (status_ == ERROR_SUCCESS && kind == Kind::write) {
        working_ = store_.tree_;
    }
}

Tree& Session::tree() {
    if (joined_ != nullptr) {
        return joined_->session_->tree();
    }
    return working_ ? *working_ : store_.tree_;
}

LSTATUS Session::commit() {
    if (joined_ != nullptr) {
        joined_->changed_ = true;
        return ERROR_SUCCESS;
    }
    FileIdentity written;
    if (const DWORD error =
            replace_store_file(store_.path_, format_registry_text(*working_), written);
        error != ERROR_SUCCESS) {
        return static_cast<LSTATUS>(error);
    }
    store_.tree_ = std::move(*working_);
    store_.identity_ = written;
    working_.reset();
    return ERROR_SUCCESS;
}

LSTATUS Session::resolve(HKEY handle, OpenKey& key) {
    if (const auto root = root_from_handle(handle)) {
        key = OpenKey{*root, {}, KEY_ALL_ACCESS};
        return ERROR_SUCCESS;
    }
    const auto found = store_.handles_.find(reinterpret_cast<ULONG_PTR>(handle));
    if (found == store_.handles_.end()) {
        return ERROR_INVALID_HANDLE;
    }
    key = found->second;
    return key.deleted || find(key) == nullptr ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

Key* Session::find(const OpenKey& key) {
    return tree().find(key.root, key.path);
}

HKEY Session::add_handle(OpenKey key) {
    const ULONG_PTR value = store_.nextHandle_;
    store_.nextHandle_ += 4;
    store_.handles_.emplace(value, std::move(key));
    return reinterpret_cast<HKEY>(value);
}

bool Session::close_handle(HKEY handle) {
    return store_.handles_.erase(reinterpret_cast<ULONG_PTR>(handle)) > 0;
}

void Session::mark_deleted(std::size_t root, const KeyPath& path) {
    for (auto& [value, key] : store_.handles_) {
        if (key.root == root && key.path.size() >= path.size() &&
            std::equal(path.begin(), path.end(), key.path.begin(),
                       [](const auto& a, const auto& b) { return equal_ignoring_case(a, b); })) {
            key.deleted = true;
        }
    }
}

Transaction::Transaction(Store& store) : outer_(current_transaction) {
    session_.emplace(store, Session::Kind::write);
    status_ = session_->status();
    current_transaction = this;
}

Transaction::~Transaction() {
    end();
}

void Transaction::end() {
    if (session_) {
        session_.reset();
        current_transaction = outer_;
    }
}

LSTATUS Transaction::commit() {
    LSTATUS result = status_;
    if (result == ERROR_SUCCESS && changed_ && session_) {
        result = session_->commit();
    }
    end();
    return result;
}

} // namespace knobset::registry
