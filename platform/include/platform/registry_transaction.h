// Linux only: the registry changes of one thread gathered into one write of the store,
// so that no other thread or process sees them half done or writes between them.
#pragma once

#include "platform/types.h"

#include <memory>

namespace knobset {

namespace registry {
class Transaction;
}

class RegistryTransaction {
public:
    // Waits for the store's exclusive lock and holds it until commit() or destruction;
    // every registry call of this thread works inside the transaction meanwhile.
    RegistryTransaction();
    RegistryTransaction(const RegistryTransaction&) = delete;
    RegistryTransaction& operator=(const RegistryTransaction&) = delete;
    ~RegistryTransaction(); // ends it; what was not committed is dropped

    // ERROR_SUCCESS, or why the store cannot be changed (then every call fails).
    LONG status() const;
    // Writes every change of the transaction in one replacement of the file, and ends it.
    LONG commit();

private:
    std::unique_ptr<registry::Transaction> transaction_;
};

} // namespace knobset
