#include "platform/credential_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <memory>

namespace {

// QtKeychain jobs answer asynchronously; callers of the store want an answer now. The job is run
// to completion inside a local loop (the only place such a loop is acceptable: the store is used
// at start-up and from the Settings tab's Save, both on the GUI thread).
void run_to_completion(QKeychain::Job& job) {
    bool done = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job*) {
        done = true;
        loop.quit();
    });
    job.start();
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

template <typename JobType>
std::unique_ptr<JobType> make_job(const QString& service, const QString& entry) {
    auto job = std::make_unique<JobType>(service);
    job->setAutoDelete(false);
    // A plain-text file is no place for an API key: fail rather than fall back to one.
    job->setInsecureFallback(false);
    job->setKey(entry);
    return job;
}

QString error_text(const QKeychain::Job& job) {
    const QString text = job.errorString();
    return text.isEmpty() ? QStringLiteral("credential store error %1").arg(int(job.error()))
                          : text;
}

}  // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : service_(std::move(service)) {}

CredentialStore::ReadResult KeychainCredentialStore::read(const QString& entry) {
    auto job = make_job<QKeychain::ReadPasswordJob>(service_, entry);
    run_to_completion(*job);
    ReadResult result;
    switch (job->error()) {
        case QKeychain::NoError:
            result.ok = true;
            result.value = job->textData();
            break;
        case QKeychain::EntryNotFound:
            result.ok = true;  // no entry: no key set
            break;
        default:
            result.error = error_text(*job);
            break;
    }
    return result;
}

bool KeychainCredentialStore::write(const QString& entry, const QString& value, QString* error) {
    auto job = make_job<QKeychain::WritePasswordJob>(service_, entry);
    job->setTextData(value);
    run_to_completion(*job);
    if (job->error() == QKeychain::NoError) return true;
    if (error) *error = error_text(*job);
    return false;
}

bool KeychainCredentialStore::remove(const QString& entry, QString* error) {
    auto job = make_job<QKeychain::DeletePasswordJob>(service_, entry);
    run_to_completion(*job);
    const auto code = job->error();
    if (code == QKeychain::NoError || code == QKeychain::EntryNotFound) return true;
    if (error) *error = error_text(*job);
    return false;
}
