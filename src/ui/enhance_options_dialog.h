#pragma once

#include <QDialog>
#include <QString>

class QRadioButton;

// Asks which enrichment a chapter gets: five choices, Expand preselected, OK and Cancel.
class EnhanceOptionsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit EnhanceOptionsDialog(QWidget* parent = nullptr);

    // The key of the chosen enrichment ("expand", "examples", "data", "storytelling" or "all").
    QString enhancement_type() const;

    // The choices in their order on screen, with the key each one stands for.
    struct Choice {
        const char* text;
        const char* key;
    };
    static const Choice choices[5];

  private:
    QRadioButton* buttons_[5] = {};
};
