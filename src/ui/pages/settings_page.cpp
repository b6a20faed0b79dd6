// The Settings tab: API key, service address, model, token budget, temperature, writing style,
// auto-save.
#include "ui/pages/settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/services.h"
#include "platform/chat_client.h"
#include "platform/logging.h"
#include "platform/model_list.h"
#include "platform/text_utils.h"
#include "platform/user_dialogs.h"
#include "ui/background_call.h"
#include "ui/colours.h"
#include "ui/page_context.h"
#include "ui/page_helpers.h"

namespace {

// The settings file's name of a member of the table (config/setting_members.h).
template <typename Member>
QString key(const Member& member) {
    // Works with every entry type that has a Latin-1 `key`, whatever its value type, so the
    // string, number and flag settings below share it.
    return QString::fromLatin1(member.key);
}

// The box shows these texts and _on_save_settings stores the shown text, not its position, so
// reordering keeps saved choices valid. Renaming an entry does not: index_of then misses the old
// text and picks the first entry. The first entry is thus also the choice for unknown values.
const QStringList style_items = {QStringLiteral("professional"), QStringLiteral("casual"),
                                 QStringLiteral("educational"), QStringLiteral("storytelling"),
                                 QStringLiteral("academic")};

// A number from a hand-editable file, or nothing when it holds another type.
std::optional<double> number_of(const Json& value) {
    // Whole numbers and fractions both pass. A quoted "2000" is a string and gives nothing, as
    // does the null that callers pass as default for a missing member, so one value_or covers both
    // the missing and the mistyped case.
    if (value.is_number()) return value.get<double>();
    return std::nullopt;
}

// The item equal to the stored text, or the first item when none is.
int index_of(const QStringList& items, const Json& stored) {
    // The type check comes first because get<std::string> throws on a number or null, and a
    // hand-edited file must not stop the page from opening. The search compares whole texts with
    // their case, so "Casual" does not match "casual" and yields 0.
    if (!stored.is_string()) return 0;
    const int index = items.indexOf(json_io::qstr(stored.get<std::string>()));
    return index < 0 ? 0 : index;
}

}  // namespace

// Builds the groups from top to bottom and fills each field from the settings as it goes. Changed
// fields stay in their widgets until _on_save_settings reads them, so a new setting needs its line
// in both places. The context is kept by reference and must outlive the page.
SettingsPage::SettingsPage(PageContext& context, QWidget* parent)
    : QWidget(parent), context_(context), model_list_call(std::make_unique<BackgroundCall>()) {
    Settings& settings = context_.services.app_settings;

    const pages::ScrollPage page = pages::scroll_page(pages::plain_scroll_style, this);
    QVBoxLayout* layout = page.layout;
    pages::add_header(layout, tr("⚙️ Pengaturan Aplikasi"));

    // API settings
    QVBoxLayout* api_layout = pages::add_group(layout, tr("🔑 OpenAI API Settings"), 10);
    api_key_label = new QLabel(tr("OpenAI API Key:"));
    api_key_label->setObjectName(QStringLiteral("api_key_label"));
    api_layout->addWidget(api_key_label);

    api_key_input = new QLineEdit;
    api_key_input->setObjectName(QStringLiteral("api_key_input"));
    api_key_input->setEchoMode(QLineEdit::Password);
    api_key_input->setPlaceholderText(Settings::key_prefix + QStringLiteral("proj-..."));
    api_key_input->setMinimumHeight(35);
    // This text and api_key_entry_, set below from the saved address, belong together: the entry
    // records whose key the field holds. Changing one without the other would tie a key to the
    // wrong host.
    api_key_input->setText(settings.api_key());
    api_layout->addWidget(api_key_input);

    checkbox_show_key = new QCheckBox(text::ui_text(tr("Tampilkan API Key")));
    checkbox_show_key->setObjectName(QStringLiteral("checkbox_show_key"));
    connect(checkbox_show_key, &QCheckBox::stateChanged, this,
            &SettingsPage::_on_toggle_api_key_visibility);
    api_layout->addWidget(checkbox_show_key);

    // Any server that speaks the same chat-completion protocol: a local one or a hosted router.
    api_layout->addWidget(new QLabel(tr("API Base URL:")));
    api_base_url_input = new QLineEdit;
    api_base_url_input->setObjectName(QStringLiteral("api_base_url_input"));
    api_base_url_input->setPlaceholderText(Settings::default_api_base_url);
    api_base_url_input->setToolTip(
        tr("Alamat layanan yang kompatibel dengan OpenAI, misalnya "
           "http://localhost:11434/v1 untuk server lokal. Server di komputer ini tidak "
           "memerlukan API key."));
    api_base_url_input->setMinimumHeight(35);
    api_base_url_input->setText(settings.api_base_url());
    api_layout->addWidget(api_base_url_input);
    // The key field shows the key of the address's host; another address shows another key.
    api_key_entry_ = Settings::credential_entry_for(settings.api_base_url());
    _show_key_owner(settings.api_base_url());
    // editingFinished comes on Enter or when the focus leaves the field, not on each keystroke, so
    // a half-typed host does not make the key field change.
    connect(api_base_url_input, &QLineEdit::editingFinished, this,
            &SettingsPage::_on_api_base_url_edited);

    // Known models first; names typed and saved earlier follow, so a stored one shows again. A
    // stored name that is neither shows the first item.
    QStringList models = Settings::known_models();
    // The comparison respects case and looks at the growing list, so a saved name that repeats a
    // known or an earlier saved one adds no second row.
    for (const QString& name : settings.custom_models()) {
        if (!models.contains(name)) models << name;
    }
    model_combo = new QComboBox;
    model_combo->setObjectName(QStringLiteral("model_combo"));
    model_combo->setEditable(true);
    // Without this, Enter in the editable box would add the typed text as an item at once. Here a
    // typed name joins the list only when _on_save_settings has accepted and stored it.
    model_combo->setInsertPolicy(QComboBox::NoInsert);
    // These items carry no data, unlike those _fill_model_box adds later. _chosen_model therefore
    // falls back to the text for them, and _save_picked_model ignores them.
    model_combo->addItems(models);
    // Model names differ by case ("GPT-4o" is not "gpt-4o"); completion must not change a typed
    // one.
    if (model_combo->completer()) model_combo->completer()->setCaseSensitivity(Qt::CaseSensitive);
    model_combo->setCurrentIndex(
        index_of(models, settings.get(key(setting::model), setting::model.fallback)));
    model_combo->setToolTip(tr("Pilih model, atau ketik nama model lain."));
    {
        // The models this service offers, asked of the service itself (off the GUI thread).
        QHBoxLayout* row = pages::labelled_row(tr("Model AI:"), model_combo);
        btn_fetch_models = new QPushButton(text::ui_text(tr("🔄 Ambil Daftar Model")));
        btn_fetch_models->setObjectName(QStringLiteral("btn_fetch_models"));
        btn_fetch_models->setToolTip(
            tr("Isi daftar model dari layanan di Base URL di atas (GET /models)."));
        connect(btn_fetch_models, &QPushButton::clicked, this, &SettingsPage::_on_fetch_models);
        row->insertWidget(2, btn_fetch_models);
        api_layout->addLayout(row);
    }

    tokens_spin = new QSpinBox;
    tokens_spin->setObjectName(QStringLiteral("tokens_spin"));
    // The range has to come before the value: a new QSpinBox allows only 0 to 99 and would cut a
    // stored 2000 down to 99.
    tokens_spin->setRange(500, 4000);
    tokens_spin->setSingleStep(100);
    {
        // Hand-edited files may hold any number; clamp in double before narrowing to int.
        const double stored = number_of(settings.get(key(setting::max_tokens_per_chapter), nullptr))
                                  .value_or(setting::max_tokens_per_chapter.fallback);
        // A stored 100000 becomes 4000 and a stored 20 becomes 500, while 2500.5 rounds to the
        // even 2500. Converting a double beyond int's range is undefined behaviour, which is why
        // the clamp is done before the cast.
        tokens_spin->setValue(static_cast<int>(std::nearbyint(std::clamp(stored, 500.0, 4000.0))));
    }
    api_layout->addLayout(pages::labelled_row(tr("Max Tokens per Bab:"), tokens_spin));

    temp_spin = new QSpinBox;
    temp_spin->setObjectName(QStringLiteral("temp_spin"));
    temp_spin->setRange(0, 100);
    temp_spin->setSingleStep(1);
    temp_spin->setSuffix(QStringLiteral("%"));
    {
        // 0.29 * 100 is 28.999999999999996: round to the nearest whole percent (ties to even).
        const double stored = number_of(settings.get(key(setting::temperature), nullptr))
                                  .value_or(setting::temperature.fallback);
        // The file holds a fraction and the box a whole percent: 0.7 shows as 70, and
        // _on_save_settings divides it back to 0.7. A stored 1.5 gives 150 and shows as 100, a
        // negative one shows as 0.
        const double percent = std::clamp(std::nearbyint(stored * 100.0), 0.0, 100.0);
        temp_spin->setValue(static_cast<int>(percent));
    }
    api_layout->addLayout(pages::labelled_row(tr("Temperature (Kreativitas):"), temp_spin));

    // Models that think before they write spend hidden tokens inside the budget; these come on
    // top of each request's own budget for such a model, so the budget still buys visible text.
    reasoning_spin =
        pages::spin_box(QStringLiteral("reasoning_spin"), 0, setting::max_reasoning_allowance,
                        settings.reasoning_allowance(), 100, 500);
    reasoning_spin->setToolTip(
        tr("Token tambahan untuk model yang berpikir dulu (penalaran tersembunyi) sebelum menulis. "
           "Hanya dipakai untuk model yang melaporkan token penalaran; model lain tidak "
           "terpengaruh."));
    api_layout->addLayout(pages::labelled_row(tr("Cadangan token penalaran:"), reasoning_spin));

    // Writing settings
    QVBoxLayout* writing_layout = pages::add_group(layout, tr("✍️ Pengaturan Penulisan"), 10);

    style_combo = new QComboBox;
    style_combo->setObjectName(QStringLiteral("style_combo"));
    style_combo->addItems(style_items);
    style_combo->setCurrentIndex(index_of(
        style_items, settings.get(key(setting::writing_style), setting::writing_style.fallback)));
    writing_layout->addLayout(pages::labelled_row(tr("Gaya Penulisan:"), style_combo));

    // Several chapters at once shorten step 4 to the slowest chapter of each batch; a key with a
    // low rate limit gets 429 answers, after which step 4 runs fewer at once by itself.
    parallel_spin =
        pages::spin_box(QStringLiteral("parallel_spin"), 1, Settings::max_parallel_chapters,
                        settings.parallel_chapters(), 80);
    const QString parallel_hint =
        tr("Bab yang ditulis bersamaan di Step 4 (1 = satu per satu). Lebih cepat, "
           "tetapi API key dengan rate limit rendah bisa kena 429; jumlahnya lalu "
           "diturunkan otomatis.");
    parallel_spin->setToolTip(parallel_hint);
    writing_layout->addLayout(pages::labelled_row(tr("Bab paralel:"), parallel_spin));
    auto* hint = new QLabel(parallel_hint);
    hint->setObjectName(QStringLiteral("parallel_hint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(colours::themed(u"color: @grey; font-size: 11px;"));
    writing_layout->addWidget(hint);

    checkbox_auto_save = new QCheckBox(text::ui_text(tr("Auto-save draft setiap bab")));
    checkbox_auto_save->setObjectName(QStringLiteral("checkbox_auto_save"));
    {
        const Json stored = settings.get(key(setting::auto_save), setting::auto_save.fallback);
        // Holds for a value that is neither a flag nor a number: a string or null leaves auto-save
        // on. Numbers count as flags, so 0 unchecks the box and 1 checks it. A missing member
        // never gets that far, because the lookup already supplies the fallback.
        bool checked = true;
        if (stored.is_boolean()) {
            checked = stored.get<bool>();
        } else if (stored.is_number()) {
            checked = stored.get<double>() != 0.0;
        }
        checkbox_auto_save->setChecked(checked);
    }
    writing_layout->addWidget(checkbox_auto_save);

    checkbox_stream_replies = new QCheckBox(text::ui_text(tr("Tampilkan teks saat ditulis")));
    checkbox_stream_replies->setObjectName(QStringLiteral("checkbox_stream_replies"));
    checkbox_stream_replies->setToolTip(tr(
        "Bab, enrich, polish dan tools diterima sedikit demi sedikit: Preview menampilkan bab "
        "yang sedang ditulis. Bab yang terputus di tengah jalan disimpan dengan tanda terpotong."));
    checkbox_stream_replies->setChecked(settings.value(setting::stream_replies));
    writing_layout->addWidget(checkbox_stream_replies);

    _create_book_settings(layout);
    // Creates interface_language_combo and notes the language in force at start.
    // _save_interface_settings uses both, so this has to run before the save button can be
    // clicked.
    _create_interface_settings(layout);

    auto* save_button = pages::styled_button(
        tr("💾 Simpan Pengaturan"), QStringLiteral("btn_save_settings"),
        colours::themed(QStringLiteral(
            "QPushButton { background-color: @green; color: white; font-weight: bold; "
            "font-size: 13px; padding: 12px; border-radius: 5px; }"
            "QPushButton:hover { background-color: @green_dark; }")));
    save_button->setMinimumHeight(45);
    connect(save_button, &QPushButton::clicked, this, &SettingsPage::_on_save_settings);
    layout->addWidget(save_button);

    // The stretch takes the spare height of a tall window, so the groups stay together at the top
    // instead of spreading apart.
    layout->addStretch(1);
}

// Defined here and not in the header, where BackgroundCall is only declared: the unique_ptr needs
// the complete type to delete it.
SettingsPage::~SettingsPage() = default;

// The running request holds `this` and writes to the services' model catalogue, so this must be
// called while both still exist. It blocks the caller until the request has ended.
void SettingsPage::cancel_model_list() { model_list_call->cancel_and_wait(); }

void SettingsPage::_on_toggle_api_key_visibility(int state) {
    // Only the display changes; text() returns the same key in both modes, so saving does not
    // depend on this box.
    api_key_input->setEchoMode(state == Qt::Checked ? QLineEdit::Normal : QLineEdit::Password);
}

// The outputs are written only when both checks pass, so after false the caller's strings are as
// they were. The address comes back normalised: outer spaces and trailing slashes are gone, so
// "/v1//" ends as "/v1". The comparisons with the default and the stored address in
// _on_save_settings rely on that form.
bool SettingsPage::_check_service_fields(QString* base_url, QString* model) {
    QString url = api_base_url_input->text().trimmed();
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    // Reached with an empty field, but also with one that held only spaces or slashes. Clearing
    // the field is thus the way back to the default service.
    if (url.isEmpty()) url = Settings::default_api_base_url;
    const BaseUrlVerdict verdict = check_base_url(url);
    if (verdict != BaseUrlVerdict::Ok) {
        // Plain http to another machine gets its own explanation; the remaining refusals share the
        // second text. The box quotes the address as typed, not the normalised one, so the user
        // recognises it.
        const QString reason =
            verdict == BaseUrlVerdict::PlainHttpToRemote
                ? tr("http:// tanpa enkripsi akan mengirim API key apa adanya, jadi "
                     "hanya boleh ke server di komputer ini (localhost, 127.0.0.1, "
                     "::1). Untuk alamat lain gunakan https://.")
                : tr("Alamat harus berupa URL http:// atau https:// lengkap, tanpa "
                     "nama pengguna atau kata sandi, tanpa ?query dan tanpa #fragmen.");
        context_.dialogs.warning(context_.window, tr("Base URL Ditolak"),
                                 tr("❌ Base URL tidak bisa dipakai:\n%1\n\n%2\n\n"
                                    "Pengaturan belum disimpan.")
                                     .arg(api_base_url_input->text().trimmed(), reason));
        return false;
    }
    // _chosen_model gives the bare name even when the box shows a shutdown date beside it, so the
    // date never reaches the settings. A name of spaces alone trims to nothing and is refused
    // below.
    const QString name = _chosen_model().trimmed();
    if (name.isEmpty()) {
        context_.dialogs.warning(context_.window, tr("Model Kosong"),
                                 tr("❌ Nama model tidak boleh kosong!\n\n"
                                    "Pengaturan belum disimpan."));
        return false;
    }
    *base_url = url;
    *model = name;
    return true;
}

// Runs in three stages: check the address and model, store every field, then restart the engine.
// The restart takes no arguments, so it has to come after the key, address and model are stored. A
// failed restart does not undo the saving; it only changes the message.
void SettingsPage::_on_save_settings() {
    Settings& settings = context_.services.app_settings;
    QString base_url;
    QString model;
    // Nothing is stored when the address or the model is refused.
    if (!_check_service_fields(&base_url, &model)) return;
    // Each set writes through at once; the order is the order of the file's members.
    _store_service_key(base_url);
    settings.set(key(setting::model), json_io::sstr(model));
    settings.set(key(setting::max_tokens_per_chapter), tokens_spin->value());
    // Dividing by 100.0 keeps the fraction; dividing by the integer 100 would store 0 for
    // everything below 100 percent.
    settings.set(key(setting::temperature), temp_spin->value() / 100.0);
    settings.set(key(setting::writing_style), json_io::sstr(style_combo->currentText()));
    settings.set(key(setting::auto_save), checkbox_auto_save->isChecked());
    // Our own member, written only when it says something: one at a time is the default.
    if (parallel_spin->value() == setting::parallel_chapters.fallback)
        settings.remove(key(setting::parallel_chapters));
    else
        settings.set(key(setting::parallel_chapters), parallel_spin->value());
    // Unlike its neighbours this does not compare with the fallback: a missing member stands for
    // off. That holds only as long as the setting's fallback is false.
    if (checkbox_stream_replies->isChecked())
        settings.set(key(setting::stream_replies), true);
    else
        settings.remove(key(setting::stream_replies));
    if (reasoning_spin->value() == setting::reasoning_allowance.fallback)
        settings.remove(key(setting::reasoning_allowance));
    else
        settings.set(key(setting::reasoning_allowance), reasoning_spin->value());
    _save_book_settings();
    // The comparison is with the language at start, not with the last save. Saving a new language
    // twice shows the restart note both times, and choosing the starting one again shows none.
    const bool language_changed = _save_interface_settings();
    // Members of our own are written only when they say something: the default address is not.
    if (base_url == Settings::default_api_base_url) {
        settings.remove(key(setting::api_base_url));
    } else if (base_url != settings.api_base_url()) {
        // Each set writes the file at once, so an address that is already the stored one is left
        // alone.
        settings.set(key(setting::api_base_url), json_io::sstr(base_url));
    }
    // Only a name that is neither known nor saved earlier is added, which keeps the list free of
    // repeats. With a and b saved, typing c stores a, b, c as a whole new array, while typing b
    // stores nothing here.
    if (!Settings::known_models().contains(model)) {
        QStringList custom = settings.custom_models();
        if (!custom.contains(model)) {
            custom << model;
            Json names = Json::array();
            for (const QString& name : custom) names.push_back(json_io::sstr(name));
            settings.set(QString::fromLatin1(setting::custom_models), names);
            model_combo->addItem(model);
        }
    }

    if (context_.services.ai_engine.reinitialize()) {
        context_.dialogs.information(
            context_.window, tr("Sukses"),
            _with_restart_note(
                tr("✅ Pengaturan berhasil disimpan!\n\n🤖 AI Engine siap digunakan!"),
                language_changed));
        context_.status_label->setText(tr("✅ Settings saved & AI ready!"));
        logging::info(QStringLiteral("Settings saved successfully"));
    } else {
        context_.dialogs.warning(
            context_.window, tr("Warning"),
            _with_restart_note(tr("⚠️ Settings tersimpan, tapi API key mungkin tidak valid.\n\n"
                                  "Pastikan API key Anda benar."),
                               language_changed));
        context_.status_label->setText(tr("⚠️ Settings saved, check API key"));
    }
}

void SettingsPage::_on_fetch_models() {
    if (model_list_call->running()) return;
    // The service as saved: its key belongs to that address, never to one only typed so far.
    const Settings& settings = context_.services.app_settings;
    // Address and key are copied before the request starts, so the worker keeps a matching pair
    // even if the user saves another service meanwhile, and it never has to read a widget.
    const QString base_url = settings.api_base_url();
    const QString key = settings.api_key();
    btn_fetch_models->setEnabled(false);
    context_.status_label->setText(tr("🔄 Mengambil daftar model dari layanan..."));
    model_list_call->start(
        [this, base_url, key](const CancelToken& cancel, const BackgroundCall::Post&) {
            model_list::Result result = model_list::fetch(base_url, key, cancel);
            // This still runs on the worker thread, so the catalogue has to accept calls from
            // there. It must stay ahead of the return, which moves the result away. Failed results
            // are handed over as well.
            context_.services.app_settings.model_catalogue()->remember(base_url, result);
            // The worker may not touch widgets, so it returns this function to be run on the GUI
            // thread. Its captures are copies or moved values because the worker's own variables
            // are gone by then.
            return std::function<void()>([this, base_url, result = std::move(result)] {
                btn_fetch_models->setEnabled(true);
                // Showing the result can open a warning box, which must not appear while the
                // window is closing.
                if (context_.closing) return;
                _show_fetched_models(base_url, result);
            });
        });
}

void SettingsPage::_show_fetched_models(const QString& base_url, const model_list::Result& result) {
    using Outcome = model_list::Result::Outcome;
    const QString unchanged = tr("Daftar model tidak diubah.");
    const QString title = tr("Daftar Model");
    const QStringList models = model_list::chat_models_first(result.ids, Settings::known_models());
    // A successful answer can still leave no chat model. It then skips this block and ends in the
    // Listed case of the switch, with the box left as it was.
    if (result.outcome == Outcome::Listed && !models.isEmpty()) {
        // The box holds what the service offers; the model shown stays the one chosen or typed.
        _fill_model_box(models, result.shutdown);
        context_.status_label->setText(
            tr("✅ %1 model dari layanan dimuat ke daftar.").arg(models.size()));
        logging::info(QStringLiteral("Model list fetched from %1: %2 models")
                          .arg(base_url)
                          .arg(models.size()));
        return;
    }
    context_.status_label->setText(tr("⚠️ Daftar model tidak bisa diambil"));
    // There is no default case, so a compiler can warn when Outcome gains a value that has no
    // message here.
    switch (result.outcome) {
        case Outcome::Listed:
            context_.dialogs.warning(
                context_.window, title,
                tr("Layanan di %1 tidak mencantumkan model chat apa pun.\n\n%2")
                    .arg(base_url, unchanged));
            return;
        case Outcome::NoEndpoint:
            // The service has no model list (404 and alike): the name can be typed.
            context_.dialogs.warning(
                context_.window, title,
                tr("Layanan di %1 tidak menyediakan daftar model (GET /models).\n\n%2 "
                   "Ketik nama model secara manual.")
                    .arg(base_url, unchanged));
            return;
        case Outcome::Unauthorized:
            context_.dialogs.warning(context_.window, title,
                                     tr("Layanan di %1 menolak API key (HTTP 401).\n\n%2 "
                                        "Periksa API key, simpan, lalu coba lagi.")
                                         .arg(base_url, unchanged));
            return;
        case Outcome::Failed:
            // All three texts go into one arg call. Chained calls would also search the text
            // already inserted, so an address or error containing "%2" would be filled in a second
            // time.
            context_.dialogs.warning(context_.window, title,
                                     tr("Daftar model dari %1 tidak bisa diambil:\n%2\n\n%3")
                                         .arg(base_url, result.error, unchanged));
            return;
    }
}

void SettingsPage::_fill_model_box(const QStringList& models,
                                   const std::map<QString, QDate>& shutdown) {
    // Read before clear(), which empties the box and would lose a name the user typed but has not
    // saved.
    const QString chosen = _chosen_model();
    const QDate today = QDate::currentDate();
    // Clearing the box and adding the first item both change the current item. Listeners must not
    // take these passing states for a choice; signals resume when the function returns.
    const QSignalBlocker quiet(model_combo);
    model_combo->clear();
    for (const QString& model : models) {
        QString shown = model;
        // Marks a date only when it lies ahead and near. With a limit of 30 days, on 1 June a
        // model ending 1 July is marked, one ending 2 July is not, and one ending today or earlier
        // is listed without a mark.
        if (const auto it = shutdown.find(model);
            it != shutdown.end() && it->second > today &&
            today.daysTo(it->second) <= model_list::kShutdownWarningDays) {
            shown = QCoreApplication::translate("SettingsPage", "%1 (berhenti %2)")
                        .arg(model, it->second.toString(Qt::ISODate));
        }
        // The name goes in as data because the shown text may carry a date. The lookup below,
        // _chosen_model and _save_picked_model all depend on the data being the bare name.
        model_combo->addItem(shown, model);
    }
    // When the list lacks the chosen name, setEditText changes only the text, and the current
    // index stays on the first item. The index alone therefore does not tell which model is meant.
    const int index = model_combo->findData(chosen);
    if (index >= 0)
        model_combo->setCurrentIndex(index);
    else
        model_combo->setEditText(chosen);
}

QString SettingsPage::_chosen_model() const {
    // Starts from the text, since the current index can point to another item than the one shown
    // or typed. A text such as "m (berhenti 2030-01-31)" finds its item and gives "m". A text
    // without an item, or whose item has no data, is returned unchanged and untrimmed.
    const QString text = model_combo->currentText();
    const int index = model_combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        const QVariant name = model_combo->itemData(index);
        if (name.isValid() && !name.toString().isEmpty()) return name.toString();
    }
    return text;
}

// From the first call on, a pick in the box is saved without the save button. The flag keeps a
// later call from connecting again, which would run the slot twice per pick. `activated` comes
// only from the user, so refilling the box saves nothing.
void SettingsPage::offer_models(const QStringList& models,
                                const std::map<QString, QDate>& shutdown) {
    _fill_model_box(models, shutdown);
    if (!save_pick_) {
        save_pick_ = true;
        connect(model_combo, qOverload<int>(&QComboBox::activated), this,
                &SettingsPage::_save_picked_model);
    }
}

void SettingsPage::_save_picked_model(int index) {
    if (!save_pick_ || index < 0) return;
    const QString model = model_combo->itemData(index).toString();
    // Items added without data, as by the constructor or after saving a typed name, give an empty
    // string here; such a pick waits for the save button.
    if (model.isEmpty()) return;
    Settings& settings = context_.services.app_settings;
    // Picking the model already stored causes neither a write nor an engine restart.
    if (model == settings.value(setting::model)) return;
    // Only the model is stored. Edits in the other fields stay unsaved, and the engine restarts
    // with the settings stored so far plus this name.
    settings.set(key(setting::model), json_io::sstr(model));
    context_.services.ai_engine.reinitialize();
    context_.status_label->setText(
        QCoreApplication::translate("SettingsPage", "✅ Model %1 disimpan.").arg(model));
    logging::info(QStringLiteral("Model chosen from the service's list: ") + model);
}
