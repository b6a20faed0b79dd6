/*
 * Serves reads, writes and removals from the public `entries` map, with the outcome steered by
 * fields a test sets beforehand. In read(), `fail_read` wins over `late`, and a late entry gets
 * its real answer only when answer_late() runs.
 */
#include "support/memory_credential_store.h"

#include <utility>

CredentialStore::ReadResult MemoryCredentialStore::read(const QString& entry) {
    ReadResult result;
    if (!fail_read.isEmpty()) {
        result.error = fail_read;
        return result;
    }
    if (late.contains(entry)) {
        result.late = true;
        result.error = QStringLiteral("the credential store did not answer within 3 s");
        return result;
    }
    result.ok = true;
    // An absent entry still counts as a successful read; `value` is then left untouched.
    if (entries.contains(entry)) result.value = entries.value(entry);
    return result;
}

bool MemoryCredentialStore::write(const QString& entry, const QString& value, QString* error) {
    if (!fail_write.isEmpty()) {
        if (error) *error = fail_write;
        return false;
    }
    entries.insert(entry, value);
    return true;
}

bool MemoryCredentialStore::remove(const QString& entry, QString* error) {
    if (!fail_write.isEmpty()) {
        if (error) *error = fail_write;
        return false;
    }
    entries.remove(entry);
    return true;
}

void MemoryCredentialStore::answer_late() {
    // Emptying `late` before the callbacks run lets a callback read the same entry without being
    // late again.
    const QSet<QString> answering = std::exchange(late, {});
    for (const QString& entry : answering) {
        ReadResult result;
        result.ok = true;
        if (entries.contains(entry)) result.value = entries.value(entry);
        if (late_answer_) late_answer_(entry, result);
    }
}
