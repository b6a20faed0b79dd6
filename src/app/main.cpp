/*
 * Owns the credential store and the dialogs, so both outlive the run_app call.
 */
#include "app/run_app.h"
#include "platform/credential_store.h"
#include "ui/qt_user_dialogs.h"

int main(int argc, char** argv) {
    KeychainCredentialStore credentials;
    QtUserDialogs dialogs;
    return run_app(argc, argv, credentials, dialogs);
}
