#include "platform/registry_transaction.h"

#include "registry_store.h"

namespace knobset {

RegistryTransaction::RegistryTransaction()
    : transaction_(std::make_unique<registry::Transaction>(registry::Store::instance())) {}

RegistryTransaction::~RegistryTransaction() = default;

LONG RegistryTransaction::status() const {
    return transaction_->status();
}

LONG RegistryTransaction::commit() {
    return transaction_->commit();
}

} // namespace knobset
