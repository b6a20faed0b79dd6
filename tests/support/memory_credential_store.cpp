#include "support/memory_credential_store.h"

CredentialStore::ReadResult MemoryCredentialStore::read(const QString& entry) {
    ReadResult result;
    if (!fail_read.isEmpty()) {
        result.error = fail_read;
        return result;
    }
    result.ok = true;
    if (entries.contains(entry)) result.value = entries.value(entry);
    return result;
}

QString MemoryCredentialStore::write(const QString& entry, const QString& value) {
    if (!fail_write.isEmpty()) return fail_write;
    entries.insert(entry, value);
    return {};
}

QString MemoryCredentialStore::remove(const QString& entry) {
    if (!fail_write.isEmpty()) return fail_write;
    entries.remove(entry);
    return {};
}
