#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "modules/checks/cost_estimator.h"

class QDoubleSpinBox;
class QLabel;
class QPushButton;

// A row that asks the price of a model the fixed price table does not know, in US dollars per
// 1,000,000 input and output tokens, with a button that asks for it to be stored. Hidden for a
// model the table prices. Its widgets are named "{prefix}_price_label", "{prefix}_price_input",
// "{prefix}_price_output" and "btn_save_{prefix}_price".
class PriceEntry : public QWidget {
    Q_OBJECT
  public:
    explicit PriceEntry(const QString& prefix, QWidget* parent = nullptr);

    // Shows the row for a model outside the table, filled with its entered price when there is
    // one (zeros otherwise), or hides it for a model the table prices or an empty name.
    void show_for(const QString& model, std::optional<cost::Price> entered);
    QString model() const { return model_; }
    cost::Price price() const;

  signals:
    void save_requested();

  private:
    QLabel* label_ = nullptr;
    QDoubleSpinBox* input_ = nullptr;
    QDoubleSpinBox* output_ = nullptr;
    QPushButton* save_ = nullptr;
    QString model_;
};
