#pragma once

class CredentialStore;
class UserDialogs;

// The start-up sequence: the Qt application object (unless one exists already), the services in
// their order (settings, engine, pipeline with output/, validator, library with projects/, content
// tools), logs/ and the log, the application's name, organisation and version, the main window
// with its start-up checks, then the event loop. Returns the loop's exit code, or 1 with the error
// on standard error when a folder or the log cannot be made.
int run_app(int& argc, char** argv, CredentialStore& credentials, UserDialogs& dialogs);
