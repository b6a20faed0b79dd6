#include "support/app_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QTranslator>

#include "app/run_app.h"
#include "app/services.h"
#include "config/settings.h"
#include "platform/logging.h"
#include "ui/background_call.h"
#include "ui/main_window.h"

AppFixture::AppFixture() = default;

AppFixture::~AppFixture() {
    // The window (and the worker it waits for) goes before the services it uses.
    window.reset();
    translator.reset();
    services.reset();
    logging::reset();
}

void AppFixture::start(const QString& api_key, const Json& extra_settings) {
    Json settings = Json::object();
    settings["api_base_url"] = json_io::sstr(service.base_url());
    settings["connectivity_probe_url"] = json_io::sstr(service.base_url() + QStringLiteral("/"));
    for (const auto& [key, value] : extra_settings.items()) settings[key] = value;
    QDir().mkpath(QStringLiteral("config"));
    QString error;
    if (!json_io::write_file(QStringLiteral("config/settings.json"),
                             json_io::dump(settings, json_io::Form::Settings), &error)) {
        qFatal("cannot write the test settings: %s", qPrintable(error));
    }
    // The log is configured as at start-up (before the window), so INFO records are written too.
    QDir().mkpath(QStringLiteral("logs"));
    if (!logging::configure(QStringLiteral("logs/app.log"), &error)) {
        qFatal("cannot open the test log: %s", qPrintable(error));
    }
    // The key of the service the settings name, in that host's entry.
    const QString address = settings["api_base_url"].is_string()
                                ? json_io::qstr(settings["api_base_url"].get<std::string>())
                                : Settings::default_api_base_url;
    if (!api_key.isEmpty()) credentials.entries[Settings::credential_entry_for(address)] = api_key;
    services = std::make_unique<Services>(credentials);
    translator = install_interface_translation(*services);
    window = std::make_unique<MainWindow>(*services, dialogs);
    // Start-up's connectivity probe is not what the tests look at.
    service.clear_requests();
}

QObject* AppFixture::find_object(const QString& name) const {
    if (!window) return nullptr;
    if (window->objectName() == name) return window.get();
    return window->findChild<QObject*>(name);
}

bool spin_until(const std::function<bool()>& done, int timeout_ms) {
    QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
        QThread::msleep(2);
    }
    return true;
}

bool AppFixture::wait_for_check(int timeout_ms) const {
    // The call counts as running until its result has run on this thread.
    return spin_until([this] { return !window || !window->model_call->running(); }, timeout_ms);
}
