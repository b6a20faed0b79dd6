// The input dialogs the window asks with are wide enough for their title, every line of their
// label, the text they start with and their choices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>

#include "ui/qt_user_dialogs.h"

namespace {

struct Case {
    const char* what;
    QString title;
    QString label;
    QString text;
    QStringList items;
};

TEST(InputDialogs, FitTheirTitleLabelTextAndChoices) {
    const Case cases[] = {
        {"a project name from a long book title",
         QStringLiteral("Simpan Proyek"),
         QStringLiteral("Nama proyek:"),
         QStringLiteral("Panduan Lengkap Memulai Bisnis Online untuk Pemula: Dari Nol hingga "
                        "Sukses"),
         {}},
        {"a key for another host, a label of several lines",
         QStringLiteral("API Key untuk openrouter.example.com:8443"),
         QStringLiteral("Layanan di openrouter.example.com:8443 memerlukan API key-nya sendiri.\n"
                        "API key layanan lain tidak dikirim ke alamat ini.\n\n"
                        "API key untuk openrouter.example.com:8443:"),
         QString(),
         {}},
        {"a language from a list",
         QStringLiteral("Select Language"),
         QStringLiteral("Translate ke bahasa:"),
         QString(),
         {QStringLiteral("English"), QStringLiteral("Spanish"), QStringLiteral("Japanese")}},
    };
    for (const Case& c : cases) {
        QInputDialog dialog;
        dialog.setWindowTitle(c.title);
        dialog.setLabelText(c.label);
        if (c.items.isEmpty()) {
            dialog.setTextValue(c.text);
        } else {
            dialog.setComboBoxItems(c.items);
        }
        input_dialogs::fit_width(dialog);
        dialog.show();
        QApplication::processEvents();

        const QFontMetrics metrics(dialog.font());
        // The title shares its bar with the window's icon and buttons.
        EXPECT_GT(dialog.width(), metrics.horizontalAdvance(c.title) + 100) << c.what;
        for (const QString& line : c.label.split(QLatin1Char('\n')))
            EXPECT_GE(dialog.width(), metrics.horizontalAdvance(line)) << c.what;
        for (const QString& item : c.items)
            EXPECT_GE(dialog.width(), metrics.horizontalAdvance(item)) << c.what;
        if (!c.text.isEmpty()) {
            // The starting text shows whole in its field.
            auto* field = dialog.findChild<QLineEdit*>();
            ASSERT_TRUE(field) << c.what;
            EXPECT_GE(field->width(), metrics.horizontalAdvance(c.text)) << c.what;
        }
        // Room to type a few words more than the dialog starts with.
        EXPECT_GE(dialog.width(), metrics.averageCharWidth() * 40) << c.what;
    }
}

}  // namespace
