// "↩️ Versi Sebelumnya": the chosen chapter's earlier texts, and putting one of them back.
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <exception>

#include "app/services.h"
#include "modules/generation/chapter_versions.h"
#include "platform/logging.h"
#include "platform/text_utils.h"
#include "platform/user_dialogs.h"
#include "ui/page_context.h"
#include "ui/pages/preview_page.h"
#include "ui/task_runner.h"

namespace {

// How many of a version's first words its row shows.
constexpr int kFirstWords = 8;

// A time that cannot be parsed is shown as it was stored, so the row still has something to tell
// it by. The C locale keeps the month names the same on every system.
QString shown_time(const QString& saved_at) {
    const QDateTime time = QDateTime::fromString(saved_at, Qt::ISODateWithMs);
    if (!time.isValid()) return saved_at;
    return QLocale::c().toString(time, QStringLiteral("dd MMM yyyy, HH:mm:ss"));
}

// Any run of blanks, line breaks included, becomes one space, so a version of many paragraphs
// still fits one row. A text of ten words shows the first eight and " …"; one of exactly eight
// shows no ellipsis, and an empty one gives an empty string.
QString first_words(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = text.trimmed().split(blanks, Qt::SkipEmptyParts);
    QString shown = words.mid(0, kFirstWords).join(QLatin1Char(' '));
    if (words.size() > kFirstWords) shown += QStringLiteral(" …");
    return shown;
}

}  // namespace

void PreviewPage::_on_restore_version() {
    if (context_.tasks.warn_if_running()) return;
    try {
        const auto pick =
            _pick_chapter(tr("Pilih bab yang versinya ingin dipulihkan!"), PickCheck::Entry);
        if (!pick) return;
        const QString key = QString::number(pick->number);
        const auto versions = chapter_versions::versions(*pick->project, key);
        if (versions.empty()) {
            context_.dialogs.information(
                context_.window, tr("Belum Ada Versi"),
                tr("Bab %1 belum punya versi sebelumnya.\n\nVersi disimpan setiap kali teks bab "
                   "diganti (Edit, Enhance, Improve, Regenerate, Lanjutkan).")
                    .arg(pick->number));
            return;
        }
        QStringList rows;
        for (const auto& version : versions) {
            // All four values go into one arg call, so a "%1" among the version's own words is not
            // taken for a place to fill.
            rows << tr("%1 · %2 · \"%3\" · %4 kata")
                        .arg(shown_time(version.saved_at),
                             chapter_versions::cause_label(version.cause),
                             first_words(version.text),
                             text::grouped(text::word_count(version.text)));
        }
        // The chosen row's index is handed to restore as the version's index, so the rows must
        // keep the order of `versions`, with none sorted or left out. Row 0 is a valid choice;
        // only an empty result means that nothing was chosen.
        const auto chosen = context_.dialogs.choose_version(
            context_.window, tr("↩️ Versi Sebelumnya"),
            tr("Versi Bab %1: %2 (terbaru di atas). Versi yang dipilih menggantikan teks "
               "sekarang; teks sekarang disimpan sebagai versi.")
                .arg(pick->number)
                .arg(pick->title),
            rows, 0);
        if (!chosen) return;
        // When nothing was restored, the view, the label and the work file stay as they are.
        if (!chapter_versions::restore(*pick->project, pick->number, *chosen)) return;
        QString error;
        const bool saved = pick->project->save_project(&error) || !pick->project->project_path;
        // Read back from the generator instead of taken from the list, so the view shows the text
        // the project now holds.
        const QString restored =
            context_.services.ebook_generator.get_chapter_content(pick->number).value_or(QString());
        // The restored text may differ in its cut mark. Only the label is renewed, because a
        // refill would move the box away from this chapter.
        _update_preview_label();
        _show_in_preview(restored);
        _show_word_counts();
        context_.status_label->setText(
            tr("↩️ Bab %1 dipulihkan ke versi sebelumnya.").arg(pick->number));
        // By now the restored text is in memory and in the view, so a failed write brings a
        // warning and does not undo the restore.
        if (!saved) {
            context_.dialogs.warning(
                context_.window, tr("File Tidak Tersimpan"),
                tr("Bab %1 dipulihkan di memori, tetapi file kerja tidak bisa ditulis:\n%2\n\n"
                   "Simpan proyek lewat File › Save Project agar perubahan tidak hilang.")
                    .arg(pick->number)
                    .arg(error));
        }
        logging::info(
            QStringLiteral("Chapter %1 restored to an earlier version").arg(pick->number));
        context_.services.project_manager.auto_save_project(*pick->project);
    } catch (const std::exception& e) {
        // Qt does not support exceptions leaving a slot, so a std::exception from any step above
        // ends here as a message.
        context_.dialogs.critical(context_.window, tr("Error"),
                                  tr("Error: %1").arg(QString::fromUtf8(e.what())));
    }
}
