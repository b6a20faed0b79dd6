#pragma once

#include <QMap>
#include <QSet>
#include <QString>

#include "platform/credential_store.h"

// An in-memory credential store; can be told to fail, like a locked or absent keyring.
class MemoryCredentialStore : public CredentialStore {
  public:
    QMap<QString, QString> entries;
    QString fail_read;   // non-empty: read() fails with this text
    QString fail_write;  // non-empty: write() and remove() fail with this text
    // Reads of these entries come back late (a store that does not answer in time) until
    // answer_late() gives their answers, from `entries`, to the late-answer callback.
    QSet<QString> late;
    void answer_late();

    ReadResult read(const QString& entry) override;
    bool write(const QString& entry, const QString& value, QString* error) override;
    bool remove(const QString& entry, QString* error) override;
};
