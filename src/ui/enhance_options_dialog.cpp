/*
 * Offers the kinds of enhancement as radio buttons in a modal dialog, built from one fixed table.
 * Each row pairs a label to translate with a fixed key, and enhancement_type() turns the checked
 * button back into its key. The two sides meet by index: buttons_[i] belongs to choices[i].
 */
#include "ui/enhance_options_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/text_utils.h"

// QT_TR_NOOP only marks the labels; tr() translates them when a dialog is built. The "all" row
// stays last because enhancement_type() tests the first four and falls back to it.
const EnhanceOptionsDialog::Choice EnhanceOptionsDialog::choices[5] = {
    {QT_TR_NOOP("📝 Expand - Perluas konten lebih detail"), "expand"},
    {QT_TR_NOOP("💡 Examples - Tambah contoh praktis"), "examples"},
    {QT_TR_NOOP("📊 Data - Tambah statistik dan fakta"), "data"},
    {QT_TR_NOOP("📖 Storytelling - Tambah narrative"), "storytelling"},
    {QT_TR_NOOP("🎨 ALL - Semua enhancement (Recommended!)"), "all"},
};

EnhanceOptionsDialog::EnhanceOptionsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("enhance_options_dialog"));
    setWindowTitle(tr("Enhance Content Options"));
    setMinimumWidth(400);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Pilih tipe enhancement:"));
    label->setStyleSheet(QStringLiteral("font-weight: bold; margin-bottom: 10px;"));
    layout->addWidget(label);

    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < 5; ++i) {
        buttons_[i] = new QRadioButton(text::ui_text(tr(choices[i].text)));
        buttons_[i]->setObjectName(QStringLiteral("radio_") + QLatin1String(choices[i].key));
        group->addButton(buttons_[i]);
        layout->addWidget(buttons_[i]);
    }
    // The exclusive group keeps one button checked from here on, so OK needs no test for a missing
    // choice.
    buttons_[0]->setChecked(true);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->setObjectName(QStringLiteral("button_box"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

QString EnhanceOptionsDialog::enhancement_type() const {
    // Tested in order; "all" when none of the first four is chosen.
    for (int i = 0; i < 4; ++i) {
        // The key does not depend on the interface language, unlike the label.
        if (buttons_[i]->isChecked()) return QString::fromLatin1(choices[i].key);
    }
    return QStringLiteral("all");
}
