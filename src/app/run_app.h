#pragma once

#include <memory>

class CredentialStore;
class QTranslator;
class UserDialogs;
struct Services;

// The start-up sequence: the Qt application object (unless one exists already), the services in
// their order (settings, engine, pipeline with output/, validator, library with projects/, content
// tools), logs/ and the log, the application's name, organisation and version, the window's
// translation (the setting "Bahasa antarmuka"), the main window with its start-up checks, then the
// event loop. Returns the loop's exit code, or 1 with the error on standard error when a folder or
// the log cannot be made.
int run_app(int& argc, char** argv, CredentialStore& credentials, UserDialogs& dialogs);

// The translator of the language the settings name for the window, installed on the application
// (null for the window's own texts; a language without a translation is logged as a WARNING and
// the window keeps its own texts).
std::unique_ptr<QTranslator> install_interface_translation(Services& services);
