// The Settings tab's window language ("Bahasa antarmuka"): the window's own texts or a translation
// that ships with the program, read once at start.
#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/services.h"
#include "platform/interface_translation.h"
#include "ui/page_context.h"
#include "ui/pages/settings_page.h"

void SettingsPage::_create_interface_settings(QVBoxLayout* layout) {
    const Settings& settings = context_.services.app_settings;
    interface_language_at_start_ = settings.value(setting::interface_language);
    // The setting's name stands in each choice: the box needs no label of its own beside it.
    interface_language_combo = new QComboBox;
    interface_language_combo->setObjectName(QStringLiteral("interface_language_combo"));
    const auto add = [this](const QString& name, const QString& tag) {
        interface_language_combo->addItem(tr("🌐 Bahasa antarmuka: %1").arg(name), tag);
    };
    for (const interface_translation::Language& language : interface_translation::available())
        add(language.name, language.tag);
    // A tag in the file without a translation still shows, as itself.
    if (interface_language_combo->findData(interface_language_at_start_) < 0)
        add(interface_language_at_start_, interface_language_at_start_);
    interface_language_combo->setCurrentIndex(
        interface_language_combo->findData(interface_language_at_start_));
    interface_language_combo->setToolTip(
        tr("Bahasa menu, tombol dan dialog jendela ini. Berlaku setelah aplikasi dimulai ulang."));
    auto* row = new QHBoxLayout;
    row->addWidget(interface_language_combo);
    row->addStretch();
    layout->addLayout(row);
}

bool SettingsPage::_save_interface_settings() {
    Settings& settings = context_.services.app_settings;
    const QString language = interface_language_combo->currentData().toString();
    // Our own member, written only when it is not the default.
    const QString key = QString::fromLatin1(setting::interface_language.key);
    if (language == QLatin1String(setting::interface_language.fallback))
        settings.remove(key);
    else
        settings.set(key, json_io::sstr(language));
    return language != interface_language_at_start_;
}

QString SettingsPage::_with_restart_note(const QString& text, bool language_changed) const {
    if (!language_changed) return text;
    return text + tr("\n\n🌐 Bahasa antarmuka yang baru berlaku setelah aplikasi dimulai ulang.");
}
