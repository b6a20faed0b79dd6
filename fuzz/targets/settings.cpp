// The settings reader: config/settings.json as a person may have left it.
// Holds: a file that is not a JSON object is refused (defaults in memory, the file untouched);
// an accepted file's members are what get() returns; what the store writes is pure ASCII, read
// back by the same reader to the same members, and written again byte for byte the same.

#include "config/settings.h"

#include "fuzz_support.h"
#include "support/memory_credential_store.h"

namespace {

const QString kFile = QStringLiteral("config/settings.json");
const std::string kKeyMember = "openai_api_key";

// Every member but the key, which lives in the credential store, reads back as the file holds it.
void check_members(const Settings& settings, const Json& members, const char* what) {
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (it.key() == kKeyMember) continue;
        FUZZ_CHECK(settings.get(json_io::qstr(it.key())) == it.value(),
                   std::string(what) + ": member " + it.key() + " reads back differently");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_private_workdir();
    const QByteArray input = fuzz::bytes(data, size);
    fuzz::put_file(kFile, input);
    const std::optional<Json> parsed = json_io::parse(input, nullptr);
    const bool accepted = parsed && parsed->is_object();

    MemoryCredentialStore store;
    Settings settings(store);
    if (accepted) {
        check_members(settings, *parsed, "accepted file");
        const auto key = parsed->find(kKeyMember);
        if (key != parsed->end() && key->is_string() && !key->get_ref<const std::string&>().empty())
            FUZZ_CHECK(store.entries.value(Settings::credential_entry) ==
                           json_io::qstr(key->get_ref<const std::string&>()),
                       "an older file's key did not reach the credential store");
    } else {
        FUZZ_CHECK(fuzz::get_file(kFile) == input, "a refused file was changed");
        check_members(settings, Settings::_get_default_settings(), "refused file");
    }

    FUZZ_CHECK(settings.save_settings(), "the settings could not be written");
    const QByteArray written = fuzz::get_file(kFile);
    for (const char c : written) FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80, "non-ASCII byte");
    const std::optional<Json> reread = json_io::parse(written, nullptr);
    FUZZ_CHECK(reread && reread->is_object(), "the written file is not a JSON object");
    check_members(settings, *reread, "written file");

    Settings again(store);
    check_members(again, *reread, "file read again");
    FUZZ_CHECK(again.save_settings(), "the settings could not be written again");
    FUZZ_CHECK(fuzz::get_file(kFile) == written, "a second write differs from the first");
    return 0;
}
