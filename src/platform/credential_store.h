#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <set>

// Where the API key lives. The app uses the desktop's credential store (QtKeychain), unit tests an
// in-memory store.
class CredentialStore {
  public:
    virtual ~CredentialStore() = default;

    struct ReadResult {
        bool ok = false;               // false: the store failed, see error
        std::optional<QString> value;  // nullopt: no entry
        QString error;
        // The store did not answer in time: the read goes on, and its answer comes later to the
        // late-answer callback.
        bool late = false;
    };
    virtual ReadResult read(const QString& entry) = 0;
    // Called with the answer of a read that came back `late`, on the thread the store answers on
    // (the GUI thread for the desktop's store). Empty: late answers are dropped.
    using LateAnswer = std::function<void(const QString& entry, const ReadResult& result)>;
    virtual void set_on_late_answer(LateAnswer callback) { late_answer_ = std::move(callback); }

  protected:
    LateAnswer late_answer_;

  public:
    // Both return whether they succeeded; on failure `error` (when given) says why. Removing an
    // entry that is not there succeeds: the wanted state holds.
    virtual bool write(const QString& entry, const QString& value, QString* error) = 0;
    virtual bool remove(const QString& entry, QString* error) = 0;
};

// Secret Service / KWallet / Keychain / Credential Manager through QtKeychain, under the service
// name "Liravon", never the plain-text fallback. Blocks until the store answers, a read at most
// `read_deadline_ms`: a desktop store that does not answer must not keep the window from
// appearing. Such a read comes back `late`, its answer later; while one is outstanding, further
// reads come back late at once (the store is not waited for again).
class KeychainCredentialStore : public CredentialStore {
  public:
    static constexpr int kReadDeadlineMs = 3000;
    explicit KeychainCredentialStore(QString service = QStringLiteral("Liravon"),
                                     int read_deadline_ms = kReadDeadlineMs);
    ReadResult read(const QString& entry) override;
    bool write(const QString& entry, const QString& value, QString* error) override;
    bool remove(const QString& entry, QString* error) override;

  private:
    QString service_;
    int read_deadline_ms_;
    // Entries whose read is still outstanding, and the ones asked for meanwhile.
    std::set<QString> outstanding_;
};
