#include "ui/price_entry.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "modules/checks/model_prices.h"
#include "platform/text_utils.h"
#include "ui/colours.h"

namespace {

QDoubleSpinBox* price_box(const QString& name) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(name);
    // Four decimals: cheap models cost fractions of a cent per million tokens' tenth.
    box->setDecimals(4);
    // The decimals are set before this because the box rounds its bounds and values to them:
    // 0.0375 survives with four decimals but would become 0.04 with Qt's default two.
    box->setRange(0.0, model_prices::max_price);
    box->setSingleStep(0.05);
    box->setPrefix(QStringLiteral("$"));
    box->setMinimumWidth(100);
    return box;
}

}  // namespace

PriceEntry::PriceEntry(const QString& prefix, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    label_ = new QLabel;
    label_->setObjectName(prefix + QStringLiteral("_price_label"));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    layout->addWidget(label_);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Input:")));
    input_ = price_box(prefix + QStringLiteral("_price_input"));
    row->addWidget(input_);
    row->addSpacing(20);
    row->addWidget(new QLabel(tr("Output:")));
    output_ = price_box(prefix + QStringLiteral("_price_output"));
    row->addWidget(output_);
    save_ = new QPushButton(text::ui_text(tr("💾 Simpan Harga")));
    save_->setObjectName(QStringLiteral("btn_save_") + prefix + QStringLiteral("_price"));
    save_->setStyleSheet(
        colours::themed(u"QPushButton { background-color: @blue; color: white; font-weight: bold; "
                        u"padding: 6px 12px; border-radius: 5px; }"
                        u"QPushButton:hover { background-color: @blue_dark; }"));
    connect(save_, &QPushButton::clicked, this, &PriceEntry::save_requested);
    row->addWidget(save_);
    row->addStretch();
    layout->addLayout(row);
    setVisible(false);
}

void PriceEntry::show_for(const QString& model, std::optional<cost::Price> entered) {
    cost::Price table{};
    model_ = model;
    if (model.isEmpty() || cost::price_of(model, &table)) {
        setVisible(false);
        return;
    }
    label_->setText(entered ? tr("💲 Harga %1 per 1M token (USD), diisi sendiri:").arg(model)
                            : tr("💲 Harga %1 tidak ada di tabel harga. Isi harga per 1M token "
                                 "(USD) agar biayanya bisa diestimasi:")
                                  .arg(model));
    input_->setValue(entered ? entered->input : 0.0);
    output_->setValue(entered ? entered->output : 0.0);
    setVisible(true);
}

cost::Price PriceEntry::price() const { return {input_->value(), output_->value()}; }
