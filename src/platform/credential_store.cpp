#include "platform/credential_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <utility>

namespace {

// QtKeychain jobs answer asynchronously; callers of the store want an answer now. The job is run
// inside a local loop (the only place such a loop is acceptable: the store is used at start-up and
// from the Settings tab's Save, both on the GUI thread), at most `deadline_ms`: false when the
// store did not answer by then (the job goes on and deletes itself when it ends).
template <typename JobType>
bool run_to_completion(std::unique_ptr<JobType>& job, int deadline_ms) {
    bool done = false;
    QEventLoop loop;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&](QKeychain::Job*) {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(deadline_ms, &loop, &QEventLoop::quit);
    job->start();
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!done) {
        JobType* running = job.release();
        QObject::connect(running, &QKeychain::Job::finished, running, &QObject::deleteLater);
    }
    return done;
}

QString late_text(int deadline_ms) {
    return QStringLiteral("the credential store did not answer within %1 s")
        .arg(deadline_ms / 1000);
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

KeychainCredentialStore::KeychainCredentialStore(QString service, int read_deadline_ms)
    : service_(std::move(service)), read_deadline_ms_(read_deadline_ms) {}

namespace {

CredentialStore::ReadResult read_result(const QKeychain::ReadPasswordJob& job);

}  // namespace

CredentialStore::ReadResult KeychainCredentialStore::read(const QString& entry) {
    ReadResult result;
    if (!outstanding_.empty()) {
        // The store has not answered an earlier read: this one would wait as long.
        outstanding_.insert(entry);
        result.late = true;
        result.error = QStringLiteral("the credential store has not answered yet");
        return result;
    }
    auto job = make_job<QKeychain::ReadPasswordJob>(service_, entry);
    bool done = false;
    QEventLoop loop;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&](QKeychain::Job*) {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(read_deadline_ms_, &loop, &QEventLoop::quit);
    job->start();
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (done) return read_result(*job);

    // Late: the job goes on by itself; its answer, and those of the entries asked for meanwhile,
    // go to the callback.
    outstanding_.insert(entry);
    QKeychain::ReadPasswordJob* running = job.release();
    QObject::connect(running, &QKeychain::Job::finished, running, [this, running, entry] {
        running->deleteLater();
        const ReadResult answer = read_result(*running);
        std::set<QString> asked = std::exchange(outstanding_, {});
        asked.erase(entry);
        if (late_answer_) late_answer_(entry, answer);
        // The store answers again: the others are read now, each within the deadline.
        for (const QString& other : asked) {
            const ReadResult later = read(other);
            if (!later.late && late_answer_) late_answer_(other, later);
        }
    });
    result.late = true;
    result.error = late_text(read_deadline_ms_);
    return result;
}

namespace {

CredentialStore::ReadResult read_result(const QKeychain::ReadPasswordJob& job) {
    const auto* job_ptr = &job;
    CredentialStore::ReadResult result;
    switch (job_ptr->error()) {
        case QKeychain::NoError:
            result.ok = true;
            result.value = job_ptr->textData();
            break;
        case QKeychain::EntryNotFound:
            result.ok = true;  // no entry: no key set
            break;
        default:
            result.error = error_text(*job_ptr);
            break;
    }
    return result;
}

}  // namespace

bool KeychainCredentialStore::write(const QString& entry, const QString& value, QString* error) {
    auto job = make_job<QKeychain::WritePasswordJob>(service_, entry);
    job->setTextData(value);
    if (!outstanding_.empty() || !run_to_completion(job, read_deadline_ms_)) {
        if (error) *error = late_text(read_deadline_ms_);
        return false;
    }
    if (job->error() == QKeychain::NoError) return true;
    if (error) *error = error_text(*job);
    return false;
}

bool KeychainCredentialStore::remove(const QString& entry, QString* error) {
    auto job = make_job<QKeychain::DeletePasswordJob>(service_, entry);
    if (!outstanding_.empty() || !run_to_completion(job, read_deadline_ms_)) {
        if (error) *error = late_text(read_deadline_ms_);
        return false;
    }
    const auto code = job->error();
    if (code == QKeychain::NoError || code == QKeychain::EntryNotFound) return true;
    if (error) *error = error_text(*job);
    return false;
}
