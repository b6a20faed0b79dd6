// Step 4's helpers shared by both walks: the working file kept current, the waits for the rate
// limit, the check of the configured model before any request, and why chapters were left
// without text.
#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "config/settings.h"
#include "modules/generation/ai_engine.h"
#include "modules/generation/ebook_generator.h"
#include "platform/logging.h"
#include "platform/model_list.h"
#include "platform/service_notice.h"

namespace {

bool stopped(const CancelToken& cancel) { return cancel && cancel->load(); }

}  // namespace

void EbookGenerator::save_or_throw(EbookProject& p) {
    QString error;
    if (!p.save_project(&error)) throw WorkingFileNotSaved(error);
}

double EbookGenerator::rate_limit_wait_seconds(long long retry_after_ms) {
    if (retry_after_ms < 0) return kDefaultRateLimitWait;
    return std::min(static_cast<double>(retry_after_ms) / 1000.0, kLongestRateLimitWait);
}

void EbookGenerator::log_rate_limit_round(int position, double wait_seconds, int round) {
    logging::warning(QStringLiteral("Chapter %1 rate limited (HTTP 429): tried again after the "
                                    "others in %2 s (round %3 of %4)")
                         .arg(position)
                         .arg(static_cast<long long>(std::ceil(wait_seconds)))
                         .arg(round)
                         .arg(kRateLimitRounds));
}

void EbookGenerator::report_rate_limit_countdown(double seconds_left, int percent,
                                                 int& shown) const {
    const int whole = static_cast<int>(std::ceil(seconds_left));
    if (whole == shown) return;
    shown = whole;
    if (progress_callback_)
        progress_callback_(QStringLiteral("Menunggu batas laju: %1 s").arg(whole), percent);
}

bool EbookGenerator::wait_for_rate_limit(double until, int percent,
                                         const CancelToken& cancel) const {
    const std::shared_ptr<const WaitClock> clock = engine_.clock();
    const auto halted = [&] { return engine_.abort_requested() || stopped(cancel); };
    int shown = -1;
    for (;;) {
        if (halted()) return false;
        const double left = until - clock->now();
        if (left <= 0) return true;
        report_rate_limit_countdown(left, percent, shown);
        // On to the next whole second of the countdown.
        clock->wait(left - std::ceil(left) + 1.0, halted);
    }
}

void EbookGenerator::note_failure(qint64 number, const RequestSignals& seen) {
    QString why = seen.notice();
    if (why.isEmpty()) why = seen.cause();
    if (why.isEmpty())
        why = QCoreApplication::translate("EbookGenerator",
                                          "layanan tidak mengirim teks untuk bab ini");
    failure_causes_[number] = why;
}

QString EbookGenerator::missing_chapters_note(
    const std::function<QString(const QString&)>& shown_why) const {
    QStringList lines;
    for (const MissingChapter& chapter : missing_chapters_) {
        if (lines.size() == kMissingChaptersShown) {
            lines << QCoreApplication::translate("EbookGenerator", "… dan %1 bab lain")
                         .arg(missing_chapters_.size() - size_t(kMissingChaptersShown));
            break;
        }
        lines << QCoreApplication::translate("EbookGenerator", "Bab %1: %2 — %3")
                     .arg(QString::number(chapter.number), chapter.title,
                          shown_why ? shown_why(chapter.why) : chapter.why);
    }
    return lines.join(QLatin1Char('\n'));
}

void EbookGenerator::check_model_before_step4(const CancelToken& cancel) const {
    const QString model = engine_.model().value_or(settings_.value(setting::model));
    const QString base_url = settings_.api_base_url();
    const auto catalogue = settings_.model_catalogue();
    // Nothing learned of the model here yet in this run: the service's list is asked once (it
    // spends no tokens) and kept for later runs and the checks. A list that cannot be had (none,
    // unreadable, no answer) leaves step 4 to start as it would have.
    if (!catalogue->knows(base_url, model))
        catalogue->remember(base_url, engine_.list_models(cancel));
    if (catalogue->known_missing(base_url, model))
        throw PipelineError(service_notice::model_missing(model).toStdString());
    const model_list::Standing standing =
        catalogue->standing(base_url, model, QDate::currentDate());
    if (standing.kind == model_list::Standing::Kind::ShutDown)
        throw PipelineError(
            service_notice::model_shut_down(model, *standing.shutdown).toStdString());
    // No list, or a list read that failed: nothing known against the model; step 4 starts.
}
