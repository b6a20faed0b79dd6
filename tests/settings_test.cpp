/*
 * Drives a Settings object against a real config file in a temporary folder and a credential store
 * held in memory. A test first seeds the file, the store or both, because the constructor reads
 * them, then calls load() and checks three things: what was printed on standard output, the values
 * the getters return, and the exact bytes left on disk. Later set and remove calls go through the
 * same object, so file and store can be compared after each step. API keys take a separate path
 * from the other members: they belong in the store, under an entry chosen by the host of the
 * configured address.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "support/capture_output.h"
#include "support/memory_credential_store.h"
#include "support/temp_workdir.h"

namespace {

// Relative, so it resolves against the current folder, which has to be the temporary one before
// anything is loaded or written.
const QString kFile = QStringLiteral("config/settings.json");
const QString kEntry = QStringLiteral("openai_api_key");
// 29 characters with the "sk-" prefix, so it also passes the format check for the default service.
const QString kKey = QStringLiteral("sk-abcdefghijklmnopqrstuvwxyz");

// Compared byte for byte: member order, four-space indentation and the missing newline after the
// closing brace are all part of the expectation.
const QByteArray kDefaultFile =
    "{\n"
    "    \"model\": \"gpt-4o-mini\",\n"
    "    \"max_tokens_per_chapter\": 2000,\n"
    "    \"temperature\": 0.7,\n"
    "    \"writing_style\": \"professional\",\n"
    "    \"auto_save\": true\n"
    "}";

class SettingsTest : public ::testing::Test {
  protected:
    TempWorkdir dir;
    MemoryCredentialStore store;

    // Opening with WriteOnly truncates, so a loop can call this again to replace the previous
    // content. The file is closed when f goes out of scope, so the bytes are on disk before a
    // following load(). A failed ASSERT leaves only this helper, not the calling test.
    void write_config(const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("config")));
        QFile f(kFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Constructs the store and returns what it printed on standard output.
    std::unique_ptr<Settings> load(QByteArray* printed = nullptr) {
        // Has to exist before the constructor runs to catch its messages. The capture ends when
        // load() returns, so a test that wants the output of a later set() opens its own.
        CaptureOutput out(stdout);
        auto s = std::make_unique<Settings>(store);
        if (printed) *printed = out.text();
        return s;
    }
    static QByteArray file() { return read_all(kFile); }
};

TEST_F(SettingsTest, FirstStartWritesTheExactDefaultFileWithoutKey) {
    QByteArray printed;
    auto s = load(&printed);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(file(), kDefaultFile);
    EXPECT_EQ(s->get(kEntry, ""), "");
    // Without a default argument a missing member comes back as JSON null, where the line above
    // gets its own default back.
    EXPECT_EQ(s->get(kEntry), nullptr);
    EXPECT_FALSE(s->validate_api_key());
    EXPECT_TRUE(store.entries.isEmpty());
    EXPECT_EQ(s->get(QStringLiteral("model"), "x"), "gpt-4o-mini");
    EXPECT_EQ(s->get(QStringLiteral("absent"), 5), 5);
    EXPECT_EQ(s->api_base_url(), QStringLiteral("https://api.openai.com/v1"));
    EXPECT_EQ(s->connectivity_probe_url(), QStringLiteral("https://api.openai.com/v1/models"));
}

// Rejected content leaves the built-in defaults in memory and the file untouched. The first set()
// then writes the full defaults plus the one change, replacing the rejected bytes. Every round
// starts from a new file and a new Settings object.
TEST_F(SettingsTest, UnusableFileGivesDefaultsAndStaysUntilTheFirstSet) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    // The messages are prefixes, since the parser's own detail may follow. The last case is
    // well-formed JSON, but 1e999 is beyond the range of a double, so it is refused like a syntax
    // error.
    const Case cases[] = {
        {"not json", "{\"model\": gpt-4o}", "Error loading settings: parse error at line 1"},
        {"truncated", "{\"model\": \"gpt-4o\",", "Error loading settings: parse error"},
        {"empty", "", "Error loading settings: parse error at line 1, column 1"},
        {"array", "[\"model\"]", "Error loading settings: the file does not hold a JSON object"},
        {"string", "\"gpt-4o\"", "Error loading settings: the file does not hold a JSON object"},
        {"too large a number", "{\"max_tokens_per_chapter\": 1e999}",
         "Error loading settings: number overflow parsing '1e999'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_config(c.bytes);
        QByteArray printed;
        auto s = load(&printed);
        EXPECT_TRUE(printed.startsWith(c.message)) << printed.toStdString();
        EXPECT_TRUE(printed.endsWith('\n'));
        EXPECT_EQ(printed.count('\n'), 1);
        EXPECT_EQ(s->get(QStringLiteral("model"), "gpt-4o-mini"), "gpt-4o-mini");
        // The caller's default is false here, so true can only come from the built-in defaults.
        EXPECT_EQ(s->get(QStringLiteral("auto_save"), false), true);
        EXPECT_EQ(file(), c.bytes);

        CaptureOutput out(stdout);
        s->set(QStringLiteral("writing_style"), "casual");
        EXPECT_EQ(out.text(), "");
        QByteArray expected = kDefaultFile;
        expected.replace("professional", "casual");
        EXPECT_EQ(file(), expected);
    }
}

// get() hands out the JSON value whatever its type, while the typed getters return the caller's
// default on a mismatch: "hot" is no double, so 0.7; 2000.5 is no integer, so 2000; null is no
// string, so the model name passed in.
TEST_F(SettingsTest, WrongTypesAreHeldAsTheFileHasThem) {
    const QByteArray bytes =
        "{\"temperature\": \"hot\", \"max_tokens_per_chapter\": 2000.5, \"auto_save\": 1, "
        "\"model\": null}";
    write_config(bytes);
    QByteArray printed;
    auto s = load(&printed);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(s->get(QStringLiteral("temperature"), 0.7), "hot");
    EXPECT_EQ(s->get_double(QStringLiteral("temperature"), 0.7), 0.7);
    EXPECT_EQ(s->get_int(QStringLiteral("max_tokens_per_chapter"), 2000), 2000);
    EXPECT_EQ(s->get_bool(QStringLiteral("auto_save"), true), true);
    EXPECT_EQ(s->get(QStringLiteral("model"), "gpt-4o-mini"),
              nullptr);  // present, so not the default
    EXPECT_EQ(s->get_string(QStringLiteral("model"), QStringLiteral("gpt-4o-mini")),
              QStringLiteral("gpt-4o-mini"));
    EXPECT_EQ(file(), bytes);  // loading never rewrites an existing file
}

TEST_F(SettingsTest, UnreadableFileGivesDefaultsAndFailedSavesKeepValuesInMemory) {
    // mkpath creates config and, inside it, a folder named settings.json, so both reading and
    // saving fail.
    ASSERT_TRUE(QDir().mkpath(kFile));  // a folder where the file should be
    QByteArray printed;
    auto s = load(&printed);
    EXPECT_TRUE(printed.startsWith("Error loading settings: ")) << printed.toStdString();
    EXPECT_EQ(s->get(QStringLiteral("model"), "x"), "gpt-4o-mini");

    CaptureOutput out(stdout);
    s->set(QStringLiteral("model"), "gpt-4o");
    EXPECT_TRUE(out.text().startsWith("Error saving settings: ")) << out.text().toStdString();
    // The new value is kept although the save failed; a caller learns of the failure from the
    // printed line or from the result of save_settings().
    EXPECT_EQ(s->get(QStringLiteral("model"), "x"), "gpt-4o");
    EXPECT_FALSE(s->save_settings());
    EXPECT_TRUE(QFileInfo(kFile).isDir());
}

// With a plain file named config the folder can't be created. There is no settings file to read,
// so this counts as a first start, and the message is about saving the defaults, not loading. The
// defaults still apply in memory: 0.7, not the 0.0 passed in.
TEST_F(SettingsTest, ConfigFolderBlockedByAFile) {
    QFile blocker(QStringLiteral("config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QByteArray printed;
    auto s = load(&printed);
    EXPECT_TRUE(printed.startsWith("Error saving settings: ")) << printed.toStdString();
    EXPECT_EQ(s->get(QStringLiteral("temperature"), 0.0), 0.7);
}

// Defaults are not merged into a file that parsed. After the set only the original member and the
// new one are written, the new one at the end.
TEST_F(SettingsTest, PartialFileKeepsItsMembersAndOrder) {
    write_config("{\"model\": \"gpt-4o\"}");
    auto s = load();
    EXPECT_EQ(s->get(QStringLiteral("temperature"), 0.7), 0.7);
    s->set(QStringLiteral("temperature"), 0.5);
    EXPECT_EQ(file(), "{\n    \"model\": \"gpt-4o\",\n    \"temperature\": 0.5\n}");
}

TEST_F(SettingsTest, SetsKeepPositionsAndWriteTheAsciiForm) {
    write_config(
        "{\"extra\": {\"a\": [1, 2]}, \"model\": \"gpt-4o\", \"temperature\": 0.3, "
        "\"writing_style\": \"casual\"}");
    auto s = load();
    s->set(QStringLiteral("temperature"), 1.0);
    s->set(QStringLiteral("model"), "gpt-4o-mini");
    s->set(QStringLiteral("writing_style"), "Résumé 🚀 \"q\"\n");
    s->set(QStringLiteral("auto_save"), false);
    EXPECT_EQ(file(),
              "{\n"
              "    \"extra\": {\n"
              "        \"a\": [\n"
              "            1,\n"
              "            2\n"
              "        ]\n"
              "    },\n"
              "    \"model\": \"gpt-4o-mini\",\n"
              "    \"temperature\": 1.0,\n"
              "    \"writing_style\": \"R\\u00e9sum\\u00e9 \\ud83d\\ude80 \\\"q\\\"\\n\",\n"
              "    \"auto_save\": false\n"
              "}");
    // And it reads back to the same values.
    auto again = load();
    EXPECT_EQ(again->get(QStringLiteral("writing_style")), "Résumé 🚀 \"q\"\n");
    // 1.0 is written with its fraction; as a bare 1 it would read back as an integer.
    EXPECT_EQ(again->get(QStringLiteral("temperature")).type(), Json::value_t::number_float);
}

TEST_F(SettingsTest, OlderFileKeyMovesIntoTheCredentialStore) {
    // A different key already in the store shows which side wins: the one from the file replaces
    // it.
    store.entries.insert(kEntry, QStringLiteral("sk-old-entry-to-be-replaced"));
    write_config("{\"openai_api_key\": \"" + kKey.toUtf8() + "\", \"model\": \"gpt-4o\"}");
    QByteArray printed;
    auto s = load(&printed);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(s->get(kEntry, ""), kKey.toStdString());
    EXPECT_EQ(store.entries.value(kEntry), kKey);
    EXPECT_TRUE(s->validate_api_key());
    s->set(QStringLiteral("model"), "gpt-4o-mini");
    // Once the store has taken the key, the next save leaves the member out of the file.
    EXPECT_EQ(file(), "{\n    \"model\": \"gpt-4o-mini\"\n}");
}

TEST_F(SettingsTest, OlderFileKeyStaysInTheFileWhileTheStoreFails) {
    store.fail_write = QStringLiteral("keyring locked");
    const QByteArray key_member = "\"openai_api_key\": \"" + kKey.toUtf8() + "\"";
    write_config("{" + key_member + ", \"model\": \"gpt-4o\"}");
    QByteArray printed;
    auto s = load(&printed);
    // Printed while loading, yet worded as a saving error, because the step that failed is writing
    // the key to the store.
    EXPECT_EQ(printed, "Error saving settings: keyring locked\n");
    EXPECT_EQ(s->get(kEntry, ""), kKey.toStdString());
    s->set(QStringLiteral("model"), "gpt-4o-mini");
    // The key remains in the file, in its old position, since dropping it before the store has
    // accepted it would lose it.
    EXPECT_EQ(file(), "{\n    " + key_member + ",\n    \"model\": \"gpt-4o-mini\"\n}");
}

// An empty member carries no key, so it must not overwrite or delete the stored one. It is simply
// dropped at the next save.
TEST_F(SettingsTest, EmptyKeyMemberGivesWayToTheStoredKey) {
    store.entries.insert(kEntry, kKey);
    write_config("{\"openai_api_key\": \"\", \"model\": \"gpt-4o\"}");
    auto s = load();
    EXPECT_EQ(s->get(kEntry, ""), kKey.toStdString());
    EXPECT_EQ(store.entries.value(kEntry), kKey);
    ASSERT_TRUE(s->save_settings());
    EXPECT_EQ(file(), "{\n    \"model\": \"gpt-4o\"\n}");
}

TEST_F(SettingsTest, StoreReadFailureLeavesNoKey) {
    store.entries.insert(kEntry, kKey);
    store.fail_read = QStringLiteral("no secret service");
    QByteArray printed;
    auto s = load(&printed);
    EXPECT_EQ(printed, "Error loading settings: no secret service\n");
    EXPECT_EQ(s->get(kEntry, "fallback"), "fallback");
    // A store that can't be read doesn't stop the first start from writing its default file.
    EXPECT_EQ(file(), kDefaultFile);
}

TEST_F(SettingsTest, KeyGoesToTheStoreAndNeverIntoTheFile) {
    auto s = load();
    s->set(kEntry, kKey.toStdString());
    EXPECT_EQ(store.entries.value(kEntry), kKey);
    EXPECT_EQ(s->get(kEntry, ""), kKey.toStdString());
    EXPECT_EQ(s->api_key(), kKey);
    EXPECT_EQ(file(), kDefaultFile);

    // Restart: the key comes back from the store.
    EXPECT_EQ(load()->get(kEntry, ""), kKey.toStdString());

    // Setting an empty key deletes the store entry instead of storing an empty string.
    s->set(kEntry, "");
    EXPECT_FALSE(store.entries.contains(kEntry));
    EXPECT_EQ(s->get(kEntry, ""), "");
    EXPECT_FALSE(s->validate_api_key());

    // A failing store keeps the new key in memory only.
    store.fail_write = QStringLiteral("denied");
    CaptureOutput out(stdout);
    s->set(kEntry, kKey.toStdString());
    EXPECT_EQ(out.text(), "Error saving settings: denied\n");
    EXPECT_EQ(s->get(kEntry, ""), kKey.toStdString());
    EXPECT_EQ(file(), kDefaultFile);
    EXPECT_FALSE(file().contains("sk-"));
}

TEST_F(SettingsTest, ValidateApiKey) {
    // Length is counted in characters, not bytes: "sk-" plus sixteen é is 19 characters but 35
    // bytes in UTF-8, and is refused. The prefix is case-sensitive and a leading space is not
    // trimmed.
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"sk-4567890123456789", false},  // 19 characters
        {"sk-45678901234567890", true},  // 20
        {"SK-45678901234567890", false},
        {" sk-45678901234567890", false},
        {"xx-45678901234567890", false},
        {"sk-éééééééééééééééé", false},  // 19 code points, more bytes
        {"sk-ééééééééééééééééé", true},  // 20 code points
    };
    auto s = load();
    for (const auto& [key, valid] : cases) {
        s->set(kEntry, key);
        EXPECT_EQ(s->validate_api_key(), valid) << key;
    }
    // The key prefix and the length belong to the default service's keys; another service's key
    // has any form, and a port of the default host's other than its scheme's is another service.
    for (const char* address : {"https://api.nova-router.example/v1", "http://localhost:11434/v1",
                                "https://api.openai.com:8443/v1"}) {
        // The address is set before the keys, because both the entry a key goes to and the rule it
        // is checked by follow the configured address.
        s->set(QStringLiteral("api_base_url"), address);
        for (const QString& key : {QStringLiteral("nr-7"), QStringLiteral("SK-x")}) {
            s->set(kEntry, json_io::sstr(key));
            EXPECT_TRUE(s->validate_api_key()) << address << " " << key.toStdString();
        }
        s->set(kEntry, "");
        EXPECT_FALSE(s->validate_api_key()) << address;
    }
}

TEST_F(SettingsTest, CredentialEntryPerServiceHost) {
    // The entry name is built from the host in lower case, with the port only when it differs from
    // the scheme's own: 443 is dropped for https and 80 for http, while 8443 stays. IPv6 hosts
    // keep their brackets, international names take their xn-- form, and text that is no address
    // gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"https://api.openai.com/v1", "openai_api_key"},
        {"https://API.OpenAI.com:443/v1/", "openai_api_key"},
        {"https://api.openai.com:8443/v1", "api_key@api.openai.com:8443"},
        {"https://openrouter.ai/api/v1", "api_key@openrouter.ai"},
        {"https://Router.Example:443/v1", "api_key@router.example"},
        {"http://localhost:11434/v1", "api_key@localhost:11434"},
        {"http://127.0.0.1/v1", "api_key@127.0.0.1"},
        {"http://127.0.0.1:80/v1", "api_key@127.0.0.1"},
        {"http://[::1]:8080/v1", "api_key@[::1]:8080"},
        {"https://[2001:DB8::7]/v1", "api_key@[2001:db8::7]"},
        {"https://bücher.example/v1", "api_key@xn--bcher-kva.example"},
        {"bukan alamat", ""},
        {"", ""},
    };
    for (const auto& [address, entry] : cases) {
        const QString url = QString::fromUtf8(address);
        EXPECT_EQ(Settings::credential_entry_for(url), QString::fromUtf8(entry)) << address;
        EXPECT_EQ(Settings::is_default_service(url), std::string(entry) == "openai_api_key")
            << address;
    }
}

// One key per host: the default service's key stays in its entry while another host is
// configured, each host reads back its own, and a restart finds the configured host's key.
TEST_F(SettingsTest, EachHostKeepsItsOwnKey) {
    const QString router = QStringLiteral("https://api.nova-router.example/v1");
    const QString local = QStringLiteral("http://localhost:11434/v1");
    store.entries.insert(kEntry, kKey);
    auto s = load();

    s->set(QStringLiteral("api_base_url"), json_io::sstr(router));
    // Changing the address switches the key in use as well; the default service's key must not
    // show up for another host.
    EXPECT_EQ(s->api_key(), QString());
    EXPECT_EQ(s->get(kEntry, "none"), "none");
    s->set(kEntry, "nr-key-1");
    s->set_key_for(local, QStringLiteral("ol-key"));
    // Comparing the whole map also proves that set_key_for(), called for a host that isn't
    // configured, left the other two entries alone.
    EXPECT_EQ(store.entries,
              (QMap<QString, QString>{{kEntry, kKey},
                                      {"api_key@api.nova-router.example", "nr-key-1"},
                                      {"api_key@localhost:11434", "ol-key"}}));
    EXPECT_EQ(s->key_for(Settings::default_api_base_url), kKey);
    EXPECT_EQ(s->key_for(local), QStringLiteral("ol-key"));
    EXPECT_FALSE(file().contains("key"));

    // A restart reads the configured host's entry.
    auto again = load();
    EXPECT_EQ(again->api_key(), QStringLiteral("nr-key-1"));
    // Back to the default address: the default key again.
    again->remove(QStringLiteral("api_base_url"));
    EXPECT_EQ(again->api_key(), kKey);
    // An empty key removes that host's entry alone.
    again->set_key_for(router, QString());
    // The default entry and the localhost one remain.
    EXPECT_EQ(store.entries.size(), 2);
    EXPECT_EQ(store.entries.value(kEntry), kKey);
}

TEST_F(SettingsTest, OwnMembersAreReadWithDefaults) {
    write_config(
        "{\"api_base_url\": \"http://127.0.0.1:8080/v1/\", "
        "\"connectivity_probe_url\": \"https://example.org/ping\"}");
    auto s = load();
    // The trailing slash is removed, so that appending /models to the address gives a single
    // slash, as the last check shows.
    EXPECT_EQ(s->api_base_url(), QStringLiteral("http://127.0.0.1:8080/v1"));
    EXPECT_EQ(s->connectivity_probe_url(), QStringLiteral("https://example.org/ping"));
    // A number is no usable address, so the default one is returned.
    s->set(QStringLiteral("api_base_url"), 42);
    EXPECT_EQ(s->api_base_url(), Settings::default_api_base_url);

    // Without a probe address the probe asks the configured service.
    s->remove(QStringLiteral("connectivity_probe_url"));
    s->set(QStringLiteral("api_base_url"), "http://localhost:11434/v1/");
    EXPECT_EQ(s->connectivity_probe_url(), QStringLiteral("http://localhost:11434/v1/models"));
}

}  // namespace
