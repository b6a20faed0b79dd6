#include "ui/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "app/services.h"
#include "app/version.h"
#include "platform/logging.h"
#include "platform/text_utils.h"
#include "platform/user_dialogs.h"
#include "ui/background_call.h"
#include "ui/colours.h"
#include "ui/generator_thread.h"
#include "ui/page_context.h"
#include "ui/pages/monitor_page.h"
#include "ui/pages/preview_page.h"
#include "ui/pages/settings_page.h"
#include "ui/pages/wizard_page.h"
#include "ui/project_menu.h"
#include "ui/task_runner.h"
#include "ui/thread_handoff.h"

MainWindow::MainWindow(Services& services, UserDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent) {
    setWindowTitle(tr("Liravon Pro"));
    setGeometry(100, 100, 1200, 800);
    setMinimumSize(900, 600);

    // One worker for the window's lifetime, owned here rather than by Qt's parent chain so that it
    // is waited for before the services it uses go away.
    generator_thread =
        std::make_unique<GeneratorThread>(services.ebook_generator, services.ai_engine);
    model_call = std::make_unique<BackgroundCall>();
    auto* tasks = new TaskRunner(*generator_thread, *model_call, dialogs, this, this);
    context_ =
        std::make_unique<PageContext>(PageContext{services, dialogs, this, *tasks, *model_call});

    // The worker's signals are received here (see event()) and handed to the pages.
    connect(generator_thread.get(), &GeneratorThread::progress_update, this,
            &MainWindow::_on_progress_update);
    connect(generator_thread.get(), &GeneratorThread::generation_complete, this,
            &MainWindow::_on_generation_complete);
    connect(generator_thread.get(), &GeneratorThread::titles_generated, this,
            [this](const QStringList& titles) { wizard_page_->_on_titles_received(titles); });
    // A task that ends without a completion must not keep the project locked.
    connect(generator_thread.get(), &QThread::finished, this, [this] {
        if (context_->tasks.active() && !generator_thread->isRunning()) {
            context_->tasks.finish();
            _update_stop_button();
            preview_page_->_stop_live_chapter();
        }
    });
    connect(tasks, &TaskRunner::task_starting, this,
            [this](const QString& task_name) { preview_page_->_start_live_chapter(task_name); });
    connect(tasks, &TaskRunner::state_changed, this, &MainWindow::_update_stop_button);
    model_call->set_on_running_changed([this] {
        _update_stop_button();
        // An edit of the wizard's book fields made during the call is stored once it ended.
        if (wizard_page_) wizard_page_->_store_book_data();
    });

    _setup_ui();
    _check_startup_validation();
    logging::info(QStringLiteral("Application started"));
}

MainWindow::~MainWindow() {
    context_->services.app_settings.set_on_keys_arrived(nullptr);
    // A task still running would otherwise hold the window's destruction for as long as the model
    // takes; what it has saved so far stays on disk.
    context_->closing = true;
    if (model_call) {
        model_call->set_on_running_changed(nullptr);
        model_call->cancel_and_wait();
    }
    if (settings_page_) settings_page_->cancel_model_list();
    context_->tasks.cancel();
    if (generator_thread && generator_thread->isRunning()) {
        context_->services.ai_engine.abort_requests();
    }
    generator_thread.reset();
    // The pages go before the context they hold.
    delete centralWidget();
}

void MainWindow::_setup_ui() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);
    layout->setSpacing(10);
    layout->setContentsMargins(15, 15, 15, 15);

    auto* header = new QLabel(tr("🚀 LIRAVON PRO"), central);
    header->setObjectName(QStringLiteral("header_label"));
    header->setFont(QFont(QStringLiteral("Arial"), 20, QFont::Bold));
    header->setAlignment(Qt::AlignHCenter);
    header->setStyleSheet(colours::themed(QStringLiteral("color: @ink; padding: 10px;")));
    layout->addWidget(header);

    tabs = new QTabWidget(central);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->addTab(_create_wizard_tab(), text::ui_text(tr("📝 Wizard")));
    tabs->addTab(_create_preview_tab(), text::ui_text(tr("👁️ Preview")));
    tabs->addTab(_create_settings_tab(), text::ui_text(tr("⚙️ Settings")));
    tabs->addTab(_create_monitor_tab(), text::ui_text(tr("💰 API Monitor")));
    tabs->setCurrentIndex(0);
    // After the pages: the File menu's actions reach them.
    _create_menu_bar();
    // The configured model may have changed on the Settings tab: the price rows follow when the
    // monitor is shown. The preview's cover shows the title the wizard picks on another page.
    connect(tabs, &QTabWidget::currentChanged, monitor_page_, &MonitorPage::_refresh_price_entries);
    connect(tabs, &QTabWidget::currentChanged, preview_page_, &PreviewPage::_update_preview_cover);
    // The preview shows the book the wizard starts and the chapters step 4 wrote.
    connect(wizard_page_, &WizardPage::new_book_started, preview_page_,
            &PreviewPage::show_new_book);
    connect(wizard_page_, &WizardPage::chapters_written, preview_page_,
            &PreviewPage::_refresh_preview);
    // The table shaped by hand: the preview's chapter box shows the new titles and numbers.
    connect(wizard_page_, &WizardPage::contents_changed, preview_page_,
            &PreviewPage::_refresh_preview);
    layout->addWidget(tabs);

    progress_bar = new QProgressBar(central);
    progress_bar->setObjectName(QStringLiteral("progress_bar"));
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);
    progress_bar->setTextVisible(true);
    progress_bar->setStyleSheet(colours::themed(QStringLiteral(
        "QProgressBar { border: 2px solid @silver; border-radius: 5px; text-align: center; "
        "height: 25px; }\n"
        "QProgressBar::chunk { background-color: @blue; }")));
    btn_stop = new QPushButton(text::ui_text(tr("⏹ Stop")), central);
    btn_stop->setObjectName(QStringLiteral("btn_stop"));
    btn_stop->setEnabled(false);
    btn_stop->setToolTip(
        tr("Hentikan proses yang berjalan. Bab yang sudah ditulis tetap tersimpan."));
    connect(btn_stop, &QPushButton::clicked, this, &MainWindow::_on_stop);
    auto* progress_row = new QHBoxLayout;
    progress_row->addWidget(progress_bar, 1);
    progress_row->addWidget(btn_stop);
    layout->addLayout(progress_row);
    context_->progress_bar = progress_bar;
    context_->progress_row = progress_row;

    // The style stays: every status text, warnings and errors included, shows in this green.
    status_label = new QLabel(tr("✅ Ready"), central);
    // Status texts carry titles the model wrote: shown as text, never as markup.
    status_label->setTextFormat(Qt::PlainText);
    status_label->setObjectName(QStringLiteral("status_label"));
    status_label->setStyleSheet(colours::themed(QStringLiteral("padding: 5px; color: @green;")));
    layout->addWidget(status_label);
    context_->status_label = status_label;
}

void MainWindow::_create_menu_bar() {
    QMenuBar* bar = menuBar();
    auto* projects = new ProjectMenu(*context_, this);
    auto add_action = [this](QMenu* menu, const QString& text, const char* name) {
        auto* action = new QAction(text::ui_text(text), this);
        action->setObjectName(QString::fromLatin1(name));
        menu->addAction(action);
        return action;
    };

    QMenu* file_menu = bar->addMenu(text::ui_text(tr("📁 File")));
    file_menu->setObjectName(QStringLiteral("menu_file"));
    connect(add_action(file_menu, tr("🆕 New Project"), "action_new_project"), &QAction::triggered,
            projects, &ProjectMenu::_on_new_project);
    QAction* save = add_action(file_menu, tr("💾 Save Project"), "action_save_project");
    save->setShortcut(QKeySequence(tr("Ctrl+S")));
    connect(save, &QAction::triggered, projects, &ProjectMenu::_on_save_project);
    QAction* load = add_action(file_menu, tr("📂 Load Project"), "action_load_project");
    load->setShortcut(QKeySequence(tr("Ctrl+O")));
    connect(load, &QAction::triggered, projects, &ProjectMenu::_on_load_project);
    file_menu->addSeparator();
    connect(add_action(file_menu, tr("❌ Exit"), "action_exit"), &QAction::triggered, this,
            &QWidget::close);

    QMenu* tools_menu = bar->addMenu(text::ui_text(tr("🔧 Tools")));
    tools_menu->setObjectName(QStringLiteral("menu_tools"));
    connect(add_action(tools_menu, tr("🔑 Validate API Key"), "action_validate_api_key"),
            &QAction::triggered, this, &MainWindow::_on_validate_api_key);

    QMenu* help_menu = bar->addMenu(text::ui_text(tr("❓ Help")));
    help_menu->setObjectName(QStringLiteral("menu_help"));
    // What the pages show of a closed, new or loaded project.
    connect(projects, &ProjectMenu::project_closed, wizard_page_, &WizardPage::clear_book);
    connect(projects, &ProjectMenu::project_closed, preview_page_, &PreviewPage::clear_book);
    connect(projects, &ProjectMenu::project_created, preview_page_,
            &PreviewPage::_update_preview_cover);
    connect(projects, &ProjectMenu::project_loaded, wizard_page_, &WizardPage::show_project);
    connect(projects, &ProjectMenu::project_loaded, preview_page_, &PreviewPage::show_new_book);

    connect(add_action(help_menu, tr("ℹ️ About"), "action_about"), &QAction::triggered, this,
            &MainWindow::_on_about);
}

void MainWindow::_on_about() {
    // The version is the project's, as the application object and the package give it.
    QString html = tr("<h2>Liravon Pro</h2>"
                      "<p><b>Version:</b> %1</p>"
                      "<p><b>Description:</b><br>Aplikasi desktop untuk membuat ebook lengkap "
                      "secara otomatis menggunakan AI (OpenAI GPT).</p>"
                      "<p><b>Features:</b></p>"
                      "<ul>")
                       .arg(QStringLiteral(LIRAVON_VERSION));
    const char* features[] = {
        QT_TR_NOOP("✅ Generate judul otomatis"),
        QT_TR_NOOP("✅ Analisis niche & target audience"),
        QT_TR_NOOP("✅ Generate daftar isi"),
        QT_TR_NOOP("✅ Generate konten lengkap per bab"),
        QT_TR_NOOP("✅ Edit & regenerate konten"),
        QT_TR_NOOP("✅ Enhance & improve content (AI)"),
        QT_TR_NOOP("✅ Export ke PDF, DOCX, EPUB, TXT"),
        QT_TR_NOOP("✅ Save & load project"),
        QT_TR_NOOP("✅ API Monitor & Cost Estimator"),
        QT_TR_NOOP("✅ Logging & validation"),
        QT_TR_NOOP("✅ Preview and Tools"),
    };
    for (const char* feature : features) {
        html += QStringLiteral("<li>") + tr(feature) + QStringLiteral("</li>");
    }
    html += QStringLiteral("</ul>");
    context_->dialogs.about(this, tr("About Liravon Pro"), html);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (context_->services.ebook_generator.current_project) {
        const bool yes = context_->dialogs.question(
            this, tr("Konfirmasi Exit"),
            tr("Tutup aplikasi?\n\nPastikan proyek sudah disimpan!\n\nExit?"));
        if (!yes) {
            event->ignore();
            return;
        }
    }
    // A task or model call still running is stopped at its request in flight and waited for, so
    // the process ends cleanly; every chapter it saved stays in the working file. Late results, and
    // those of a task that ended just before the close, are dropped: no box opens over a closed
    // window. The worker's last lines come before the closing line, which ends the log.
    context_->closing = true;
    model_call->cancel_and_wait();
    settings_page_->cancel_model_list();
    setCursor(Qt::ArrowCursor);
    context_->tasks.cancel();
    if (generator_thread->isRunning()) {
        context_->services.ai_engine.abort_requests();
        generator_thread->wait();
    }
    logging::info(QStringLiteral("Application closed"));
    event->accept();
}

// ---- Stop

void MainWindow::_on_stop() {
    bool stopping = context_->tasks.stop();
    if (model_call->running()) {
        model_call->cancel();
        stopping = true;
    }
    if (!stopping) return;
    status_label->setText(tr("⏹ Menghentikan..."));
    _update_stop_button();
}

void MainWindow::_update_stop_button() {
    btn_stop->setEnabled(context_->tasks.stoppable() ||
                         (model_call && model_call->running() && !model_call->cancelled()));
}

bool MainWindow::event(QEvent* event) {
    // Queued calls from the worker (see ui/thread_handoff.h). Marked before the event is looked at:
    // Qt built it on the worker thread.
    thread_handoff::received();
    return QMainWindow::event(event);
}
