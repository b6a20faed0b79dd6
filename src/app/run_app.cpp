/*
 * Brings the program up in stages, runs the event loop and hands back its exit code. A failed
 * stage ends the start through one helper, which writes to standard error because the log opens
 * only after the services exist. Locals are declared in order of dependence, so they are destroyed
 * in reverse: translator, services, then the application object if it was made here.
 */
#include "app/run_app.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/services.h"
#include "app/version.h"
#include "config/settings.h"
#include "platform/interface_translation.h"
#include "platform/logging.h"
#include "ui/main_window.h"

namespace {

int fail(const QString& error) {
    std::fputs((error.toUtf8() + '\n').constData(), stderr);
    std::fflush(stderr);
    return 1;
}

}  // namespace

std::unique_ptr<QTranslator> install_interface_translation(Services& services) {
    QString error;
    std::unique_ptr<QTranslator> translator = interface_translation::install(
        services.app_settings.value(setting::interface_language), &error);
    // A failed translation does not stop the start, but the warning needs the log configured
    // first.
    if (!error.isEmpty()) logging::warning(QStringLiteral("Interface language: %1").arg(error));
    return translator;
}

int run_app(int& argc, char** argv, CredentialStore& credentials, UserDialogs& dialogs) {
    // The credential store answers through Qt's event loop, so the application object comes first.
    std::unique_ptr<QApplication> own_app;
    // An application object that already exists is used as it is and outlives this call.
    if (!QCoreApplication::instance()) own_app = std::make_unique<QApplication>(argc, argv);

    std::unique_ptr<Services> services;
    try {
        services = std::make_unique<Services>(credentials);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }

    const QString logs_dir = QStringLiteral("logs");
    // Checked before mkpath, which would also fail here but could not say that a file is the
    // cause.
    if (QFileInfo(logs_dir).exists() && !QFileInfo(logs_dir).isDir()) {
        return fail(QStringLiteral("Cannot create folder '%1': a file of that name is in the way")
                        .arg(logs_dir));
    }
    if (!QDir().mkpath(logs_dir)) {
        return fail(QStringLiteral("Cannot create folder '%1'").arg(logs_dir));
    }
    QString error;
    if (!logging::configure(QStringLiteral("logs/app.log"), &error)) {
        return fail(QStringLiteral("Cannot open the log: %1").arg(error));
    }

    QCoreApplication::setApplicationName(QStringLiteral("Liravon"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tessmark"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LIRAVON_VERSION));

    // The window's language is read once: a change on the Settings tab applies from the next start.
    const std::unique_ptr<QTranslator> translator = install_interface_translation(*services);

    int code = 0;
    {
        // The inner block destroys the window while the services and translator it uses are still
        // alive.
        MainWindow window(*services, dialogs);
        window.show();
        code = QApplication::exec();
    }
    return code;
}
