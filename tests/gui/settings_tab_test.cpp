#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "app/services.h"
#include "platform/logging.h"
#include "support/app_fixture.h"
#include "support/capture_output.h"
#include "support/log_capture.h"
#include "ui/main_window.h"

namespace {

using Kind = UserDialogs::Kind;

struct Widgets {
    explicit Widgets(AppFixture& app)
        : key(app.find<QLineEdit>("api_key_input")),
          show_key(app.find<QCheckBox>("checkbox_show_key")),
          model(app.find<QComboBox>("model_combo")),
          tokens(app.find<QSpinBox>("tokens_spin")),
          temperature(app.find<QSpinBox>("temp_spin")),
          style(app.find<QComboBox>("style_combo")),
          auto_save(app.find<QCheckBox>("checkbox_auto_save")),
          save(app.find<QPushButton>("btn_save_settings")) {}
    bool complete() const {
        return key && show_key && model && tokens && temperature && style && auto_save && save;
    }
    QLineEdit* key;
    QCheckBox* show_key;
    QComboBox* model;
    QSpinBox* tokens;
    QSpinBox* temperature;
    QComboBox* style;
    QCheckBox* auto_save;
    QPushButton* save;
};

Json read_settings_file() {
    QString error;
    auto parsed = json_io::parse(read_all(QStringLiteral("config/settings.json")), &error);
    return parsed ? *parsed : Json();
}

TEST(SettingsTab, WidgetsTextsAndRanges) {
    AppFixture app;
    // The default service's address: the key field is labelled for its keys.
    app.start(AppFixture::test_key, {{"api_base_url", "https://api.openai.com/v1"}});
    Widgets w(app);
    ASSERT_TRUE(w.complete());
    EXPECT_EQ(app.window->tabs->tabText(2), QStringLiteral("⚙️ Settings"));

    QStringList groups;
    for (auto* box : app.window->tabs->widget(2)->findChildren<QGroupBox*>())
        groups << box->title();
    EXPECT_EQ(groups, (QStringList{QStringLiteral("🔑 OpenAI API Settings"),
                                   QStringLiteral("✍️ Pengaturan Penulisan"),
                                   QStringLiteral("📚 Pengaturan Buku")}));
    QStringList labels;
    for (auto* label : app.window->tabs->widget(2)->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_EQ(
        labels,
        (QStringList{QStringLiteral("⚙️ Pengaturan Aplikasi"),
                     QStringLiteral("OpenAI API Key:"), QStringLiteral("API Base URL:"),
                     QStringLiteral("Model AI:"), QStringLiteral("Max Tokens per Bab:"),
                     QStringLiteral("Temperature (Kreativitas):"),
                     QStringLiteral("Cadangan token penalaran:"), QStringLiteral("Gaya Penulisan:"),
                     QStringLiteral("Bab paralel:"), app.find<QLabel>("parallel_hint")->text(),
                     QStringLiteral("Bahasa buku:"), QStringLiteral("Nama penulis default:")}));
    EXPECT_TRUE(app.find<QLabel>("parallel_hint")->text().contains(QStringLiteral("rate limit")));

    EXPECT_EQ(w.key->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.key->placeholderText(), QStringLiteral("sk-proj-..."));
    EXPECT_EQ(w.show_key->text(), QStringLiteral("Tampilkan API Key"));
    EXPECT_FALSE(w.show_key->isChecked());
    EXPECT_EQ(w.auto_save->text(), QStringLiteral("Auto-save draft setiap bab"));
    EXPECT_EQ(w.save->text(), QStringLiteral("💾 Simpan Pengaturan"));

    QStringList models, styles;
    for (int i = 0; i < w.model->count(); ++i) models << w.model->itemText(i);
    for (int i = 0; i < w.style->count(); ++i) styles << w.style->itemText(i);
    EXPECT_EQ(models, (QStringList{"gpt-4o-mini", "gpt-4o", "gpt-4-turbo", "gpt-3.5-turbo"}));
    EXPECT_EQ(styles,
              (QStringList{"professional", "casual", "educational", "storytelling", "academic"}));
    EXPECT_EQ(std::make_tuple(w.tokens->minimum(), w.tokens->maximum(), w.tokens->singleStep()),
              std::make_tuple(500, 4000, 100));
    EXPECT_EQ(std::make_tuple(w.temperature->minimum(), w.temperature->maximum(),
                              w.temperature->singleStep()),
              std::make_tuple(0, 100, 1));
    EXPECT_EQ(w.temperature->suffix(), QStringLiteral("%"));

    // Defaults of a fresh settings file, the stored key shown (masked).
    EXPECT_EQ(w.key->text(), AppFixture::test_key);
    EXPECT_EQ(w.model->currentText(), QStringLiteral("gpt-4o-mini"));
    EXPECT_EQ(w.tokens->value(), 2000);
    EXPECT_EQ(w.temperature->text(), QStringLiteral("70%"));
    EXPECT_EQ(w.style->currentText(), QStringLiteral("professional"));
    EXPECT_TRUE(w.auto_save->isChecked());
}

// What the file holds -> what the tab shows -> what an unchanged save stores.
TEST(SettingsTab, StoredValuesAreShownClampedAndSavedBack) {
    struct Case {
        const char* name;
        Json stored;  // members of the file
        QString model;
        int tokens;
        int percent;
        QString style;
        bool auto_save;
        Json saved;  // the same members after Save
    };
    const Case cases[] = {
        {"in range",
         {{"model", "gpt-4-turbo"},
          {"max_tokens_per_chapter", 3000},
          {"temperature", 0.29},
          {"writing_style", "academic"},
          {"auto_save", false}},
         "gpt-4-turbo",
         3000,
         29,
         "academic",
         false,
         {{"model", "gpt-4-turbo"},
          {"max_tokens_per_chapter", 3000},
          {"temperature", 0.29},
          {"writing_style", "academic"},
          {"auto_save", false}}},
        {"out of range and unknown",
         {{"model", "gpt-5"},
          {"max_tokens_per_chapter", 8000},
          {"temperature", 1.5},
          {"writing_style", "poetic"},
          {"auto_save", true}},
         "gpt-4o-mini",
         4000,
         100,
         "professional",
         true,
         {{"model", "gpt-4o-mini"},
          {"max_tokens_per_chapter", 4000},
          {"temperature", 1.0},
          {"writing_style", "professional"},
          {"auto_save", true}}},
        {"below the range, case differs",
         {{"model", "GPT-4o"},
          {"max_tokens_per_chapter", 450},
          {"temperature", -0.2},
          {"writing_style", "Casual"}},
         "gpt-4o-mini",
         500,
         0,
         "professional",
         true,
         {{"model", "gpt-4o-mini"},
          {"max_tokens_per_chapter", 500},
          {"temperature", 0.0},
          {"writing_style", "professional"},
          {"auto_save", true}}},
        {"wrong types in a hand-edited file",
         {{"model", 4},
          {"max_tokens_per_chapter", "lots"},
          {"temperature", "hot"},
          {"writing_style", nullptr},
          {"auto_save", "no"}},
         "gpt-4o-mini",
         2000,
         70,
         "professional",
         true,
         {{"model", "gpt-4o-mini"},
          {"max_tokens_per_chapter", 2000},
          {"temperature", 0.7},
          {"writing_style", "professional"},
          {"auto_save", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        app.start(AppFixture::test_key, c.stored);
        Widgets w(app);
        ASSERT_TRUE(w.complete());
        EXPECT_EQ(w.model->currentText(), c.model);
        EXPECT_EQ(w.tokens->value(), c.tokens);
        EXPECT_EQ(w.temperature->value(), c.percent);
        EXPECT_EQ(w.style->currentText(), c.style);
        EXPECT_EQ(w.auto_save->isChecked(), c.auto_save);

        app.dialogs.allow(Kind::Information);
        w.save->click();
        Json saved = read_settings_file();
        saved.erase("api_base_url");
        saved.erase("connectivity_probe_url");
        EXPECT_EQ(saved.dump(), c.saved.dump());
    }
}

// Chapters at once: a member of our own, written only when it is not 1; a hand-edited value
// that is no whole number or lies outside 1 to 8 is read as 1 or clamped, with a warning.
TEST(SettingsTab, ParallelChaptersIsShownClampedAndWrittenOnlyWhenNotOne) {
    struct Case {
        const char* name;
        Json stored;  // the member's value; null: no member
        int shown;
        QString warning;
        Json saved;  // after Save; null: no member
    };
    const Case cases[] = {
        {"absent", nullptr, 1, {}, nullptr},
        {"four", 4, 4, {}, 4},
        {"one written by hand", 1, 1, {}, nullptr},
        {"above the range", 12, 8, "WARNING parallel_chapters 12 is outside 1 to 8; using 8", 8},
        {"huge", Json(18446744073709551615ull), 8,
         "WARNING parallel_chapters 18446744073709551615 is outside 1 to 8; using 8", 8},
        {"zero", Json(0), 1, "WARNING parallel_chapters 0 is outside 1 to 8; using 1", nullptr},
        {"negative", -3, 1, "WARNING parallel_chapters -3 is outside 1 to 8; using 1", nullptr},
        {"text", "4", 1, "WARNING parallel_chapters is not a whole number (\"4\"); using 1",
         nullptr},
        {"fraction", 2.5, 1, "WARNING parallel_chapters is not a whole number (2.5); using 1",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        LogLines log;
        Json extra = {{"model", "gpt-4o"}};
        if (!c.stored.is_null()) extra["parallel_chapters"] = c.stored;
        app.start(AppFixture::test_key, extra);
        auto* spin = app.find<QSpinBox>("parallel_spin");
        ASSERT_TRUE(spin);
        EXPECT_EQ(std::make_tuple(spin->minimum(), spin->maximum()), std::make_tuple(1, 8));
        EXPECT_EQ(spin->value(), c.shown);
        QStringList warnings;
        for (const QString& line : log.lines())
            if (line.contains(QStringLiteral("parallel_chapters"))) warnings << line;
        EXPECT_EQ(warnings, c.warning.isEmpty() ? QStringList() : QStringList{c.warning});

        app.dialogs.allow(Kind::Information);
        app.find<QPushButton>("btn_save_settings")->click();
        const Json saved = read_settings_file();
        if (c.saved.is_null()) {
            EXPECT_FALSE(saved.contains("parallel_chapters")) << saved.dump();
        } else {
            EXPECT_EQ(saved.value("parallel_chapters", Json()), c.saved);
        }
    }

    // Set in the tab: stored after auto_save; back to 1: the member goes.
    AppFixture app;
    app.start();
    app.dialogs.allow(Kind::Information, 2);
    auto* spin = app.find<QSpinBox>("parallel_spin");
    spin->setValue(3);
    app.find<QPushButton>("btn_save_settings")->click();
    Json saved = read_settings_file();
    ASSERT_TRUE(saved.contains("parallel_chapters"));
    EXPECT_EQ(std::prev(saved.end()).key(), "parallel_chapters");
    EXPECT_EQ(saved["parallel_chapters"], 3);
    EXPECT_EQ(app.services->app_settings.parallel_chapters(), 3);
    spin->setValue(1);
    app.find<QPushButton>("btn_save_settings")->click();
    EXPECT_FALSE(read_settings_file().contains("parallel_chapters"));
}

TEST(SettingsTab, TheReasoningAllowanceIsWrittenOnlyWhenNotTheDefault) {
    AppFixture app;
    app.start(AppFixture::test_key, Json{{"reasoning_allowance", 50000}});
    auto* spin = app.find<QSpinBox>("reasoning_spin");
    ASSERT_TRUE(spin);
    EXPECT_EQ(std::make_tuple(spin->minimum(), spin->maximum()), std::make_tuple(0, 32000));
    EXPECT_EQ(spin->value(), 32000);  // a hand-edited value out of range is held within it

    app.dialogs.allow(Kind::Information, 2);
    spin->setValue(0);
    app.find<QPushButton>("btn_save_settings")->click();
    Json saved = read_settings_file();
    EXPECT_EQ(saved["reasoning_allowance"], 0);
    EXPECT_EQ(app.services->ai_engine.snapshot().reasoning_allowance, 0);
    spin->setValue(4000);
    app.find<QPushButton>("btn_save_settings")->click();
    saved = read_settings_file();
    EXPECT_FALSE(saved.contains("reasoning_allowance")) << saved.dump();
    EXPECT_EQ(app.services->ai_engine.snapshot().reasoning_allowance, 4000);
}

TEST(SettingsTab, SaveStoresSixValuesInOrderAndTheKeyOnlyInTheCredentialStore) {
    const QString typed = QStringLiteral("  sk-typed-0123456789abcdefghij \t");
    const QString trimmed = QStringLiteral("sk-typed-0123456789abcdefghij");
    AppFixture app;
    app.start(QString(), Json{{"model", "gpt-4o"}});
    // The fake service is on this machine, where no key is needed: no start-up warning.
    ASSERT_EQ(app.dialogs.records.size(), 0u);
    app.dialogs.expect(Kind::Information);
    Widgets w(app);
    ASSERT_TRUE(w.complete());

    w.key->setText(typed);
    w.model->setCurrentText(QStringLiteral("gpt-3.5-turbo"));
    w.tokens->setValue(1200);
    w.temperature->setValue(45);
    w.style->setCurrentText(QStringLiteral("storytelling"));
    w.auto_save->setChecked(false);

    LogLines log;
    QByteArray printed;
    {
        // Scoped: the test's own failure messages go to standard output too.
        CaptureOutput out(stdout);
        CaptureOutput err(stderr);
        w.save->click();
        printed = out.text() + err.text();
    }

    // Members that were in the file keep their place; new ones follow in the order they were set.
    const QString base = app.service.base_url();
    EXPECT_EQ(QString::fromUtf8(read_all(QStringLiteral("config/settings.json"))),
              QStringLiteral("{\n"
                             "    \"api_base_url\": \"%1\",\n"
                             "    \"connectivity_probe_url\": \"%1/\",\n"
                             "    \"model\": \"gpt-3.5-turbo\",\n"
                             "    \"max_tokens_per_chapter\": 1200,\n"
                             "    \"temperature\": 0.45,\n"
                             "    \"writing_style\": \"storytelling\",\n"
                             "    \"auto_save\": false\n"
                             "}")
                  .arg(base));
    EXPECT_EQ(app.credentials.entries.value(Settings::credential_entry_for(base)), trimmed);
    EXPECT_EQ(w.key->text(), typed);  // the field keeps what was typed

    ASSERT_EQ(app.dialogs.records.size(), 1u);
    EXPECT_EQ(app.dialogs.records[0].title, QStringLiteral("Sukses"));
    EXPECT_EQ(
        app.dialogs.records[0].text,
        QStringLiteral("✅ Pengaturan berhasil disimpan!\n\n🤖 AI Engine siap digunakan!"));
    EXPECT_EQ(app.dialogs.records[0].parent, app.window.get());
    EXPECT_EQ(app.window->status_label->text(), QStringLiteral("✅ Settings saved & AI ready!"));
    EXPECT_EQ(log.lines(), (QStringList{"INFO AI Engine initialized with model: gpt-3.5-turbo",
                                        "INFO Settings saved successfully"}));

    // The engine took the new values; its next request carries the trimmed key.
    EXPECT_EQ(app.services->ai_engine.model(), QStringLiteral("gpt-3.5-turbo"));
    EXPECT_EQ(app.services->ai_engine.max_tokens(), 1200);
    EXPECT_EQ(app.services->ai_engine.temperature(), 0.45);
    app.service.clear_requests();  // the start-up probe
    app.services->ai_engine.generate_completion(QStringLiteral("hi"), 10, 0.5);
    ASSERT_EQ(app.service.request_count(), 1u);
    EXPECT_EQ(app.service.requests()[0].authorization, "Bearer " + trimmed.toStdString());

    // The key is nowhere but in the credential store.
    for (const QString& line : log.lines()) EXPECT_FALSE(line.contains(trimmed));
    EXPECT_FALSE(printed.contains(trimmed.toUtf8()));
    EXPECT_FALSE(read_all(QStringLiteral("config/settings.json")).contains(trimmed.toUtf8()));
}

TEST(SettingsTab, AnEmptyKeyIsStoredAndGivesTheWarning) {
    AppFixture app;
    app.start();
    Widgets w(app);
    ASSERT_TRUE(w.complete());
    app.dialogs.expect(Kind::Warning);
    w.key->setText(QStringLiteral("   "));
    w.tokens->setValue(900);
    // The default service needs a key (one on this machine would not).
    app.find<QLineEdit>(QStringLiteral("api_base_url_input"))->clear();

    LogLines log;
    w.save->click();

    ASSERT_EQ(app.dialogs.records.size(), 1u);
    EXPECT_EQ(app.dialogs.records[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(app.dialogs.records[0].text,
              QStringLiteral("⚠️ Settings tersimpan, tapi API key mungkin tidak valid.\n\n"
                             "Pastikan API key Anda benar."));
    EXPECT_EQ(app.window->status_label->text(),
              QStringLiteral("⚠️ Settings saved, check API key"));
    EXPECT_FALSE(app.credentials.entries.contains(QStringLiteral("openai_api_key")));
    EXPECT_EQ(read_settings_file()["max_tokens_per_chapter"], 900);
    EXPECT_EQ(log.lines(), QStringList{"WARNING OpenAI API key belum diatur"});
}

TEST(SettingsTab, ShowKeyToggleUnmasksUntilUnchecked) {
    AppFixture app;
    app.start();
    Widgets w(app);
    ASSERT_TRUE(w.complete());
    w.show_key->setChecked(true);
    EXPECT_EQ(w.key->echoMode(), QLineEdit::Normal);

    app.dialogs.allow(Kind::Information);
    w.save->click();
    EXPECT_EQ(w.key->echoMode(), QLineEdit::Normal);  // saving stores nothing of the toggle
    EXPECT_EQ(read_settings_file().dump().find("show"), std::string::npos);

    w.show_key->setChecked(false);
    EXPECT_EQ(w.key->echoMode(), QLineEdit::Password);
}

}  // namespace
