#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "platform/json_io.h"
#include "support/fake_service.h"
#include "support/memory_credential_store.h"
#include "support/scripted_dialogs.h"
#include "support/temp_workdir.h"

struct Services;
class MainWindow;
class QAction;
class QObject;
class QTranslator;

// The whole application in a fresh temporary working folder: Services with an in-memory credential
// store, a MainWindow with scripted dialogs, and config/settings.json pointing api_base_url and
// connectivity_probe_url at a local FakeService. Script the start-up dialogs (and the service)
// before start(); with the default key the start-up checks show nothing.
class AppFixture {
  public:
    // Well-formed for the start-up format check: "sk-" and at least 20 characters.
    static inline const QString test_key = QStringLiteral("sk-test-0123456789abcdefghijkl");

    AppFixture();
    ~AppFixture();

    // Writes the settings file (plus `extra_settings` members), puts `api_key` into the credential
    // store under the entry of the service the file names (none when empty), configures the log
    // (logs/app.log; reset again by the destructor) and builds Services and the window. The window
    // is not shown; the requests the service recorded during start-up (the connectivity probe) are
    // cleared. Note: the engine's first initialisation then logs normally, unlike the program's
    // start-up.
    void start(const QString& api_key = test_key, const Json& extra_settings = Json::object());

    TempWorkdir workdir;
    FakeService service;
    MemoryCredentialStore credentials;
    ScriptedDialogs dialogs;
    std::unique_ptr<Services> services;
    // The window's translation, as start-up installs it (none with the default language).
    std::unique_ptr<QTranslator> translator;
    std::unique_ptr<MainWindow> window;

    // A widget or action of the window by its object name (the field name, e.g. "btn_compile").
    template <class T>
    T* find(const QString& name) const;
    QObject* find_object(const QString& name) const;
    // Runs the event loop until the window's background call (a key or status check, a tool) has
    // ended and its result has been applied, so that the box it shows has been recorded by the
    // scripted dialogs; false when it still runs after `timeout_ms` (a hang).
    bool wait_for_check(int timeout_ms = 60000) const;
};

template <class T>
T* AppFixture::find(const QString& name) const {
    return qobject_cast<T*>(find_object(name));
}

// Runs the event loop until `done` holds or the time-out passes; returns whether it holds. Tests
// wait for the worker's queued signals with it.
bool spin_until(const std::function<bool()>& done, int timeout_ms = 30000);
