#pragma once

#include <QString>
#include <optional>

// Where the API key lives. The app uses the desktop's credential store (QtKeychain), unit tests an
// in-memory store.
class CredentialStore {
  public:
    virtual ~CredentialStore() = default;

    struct ReadResult {
        bool ok = false;               // false: the store failed, see error
        std::optional<QString> value;  // nullopt: no entry
        QString error;
    };
    virtual ReadResult read(const QString& entry) = 0;
    // Both return whether they succeeded; on failure `error` (when given) says why. Removing an
    // entry that is not there succeeds: the wanted state holds.
    virtual bool write(const QString& entry, const QString& value, QString* error) = 0;
    virtual bool remove(const QString& entry, QString* error) = 0;
};

// Secret Service / KWallet / Keychain / Credential Manager through QtKeychain, under the service
// name "Liravon", never the plain-text fallback. Blocks until the store answers.
class KeychainCredentialStore : public CredentialStore {
  public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Liravon"));
    ReadResult read(const QString& entry) override;
    bool write(const QString& entry, const QString& value, QString* error) override;
    bool remove(const QString& entry, QString* error) override;

  private:
    QString service_;
};
