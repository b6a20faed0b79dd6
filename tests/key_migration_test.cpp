// The first start after an earlier version: the key of the single credential entry, and an older
// settings file's key member, belong to the host the settings file names, never to the default
// service unless the file names it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/settings.h"
#include "support/capture_output.h"
#include "support/memory_credential_store.h"
#include "support/temp_workdir.h"

namespace {

const QString kDefault = QStringLiteral("openai_api_key");
const QString kRouterEntry = QStringLiteral("api_key@api.nova-router.example");
const QByteArray kRouterFile = R"({"api_base_url": "https://api.nova-router.example/v1"})";
const QString kRouterKey = QStringLiteral("nr-router-key-0123456789");
const QString kDefaultKey = QStringLiteral("sk-default-key-0123456789abcdef");

class KeyMigrationTest : public ::testing::Test {
  protected:
    TempWorkdir dir;
    MemoryCredentialStore store;

    void write_config(const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("config")));
        QFile f(QStringLiteral("config/settings.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    std::unique_ptr<Settings> load() {
        CaptureOutput out(stdout);
        return std::make_unique<Settings>(store);
    }
    static bool marked() {
        return QFileInfo::exists(QStringLiteral("config/credentials_per_host"));
    }
};

TEST_F(KeyMigrationTest, TheSingleEntrysKeyMovesToTheHostTheFileNamesOnce) {
    store.entries.insert(kDefault, kRouterKey);
    write_config(kRouterFile);
    auto s = load();
    EXPECT_EQ(s->api_key(), kRouterKey);
    EXPECT_EQ(store.entries, (QMap<QString, QString>{{kRouterEntry, kRouterKey}}));
    EXPECT_TRUE(marked());
    // Back to the default service: the router's key is not its key.
    s->remove(QStringLiteral("api_base_url"));
    EXPECT_EQ(s->api_key(), QString());

    // Later the user gives the default service a key of its own and goes back to the router: a
    // restart moves nothing any more.
    s->set(kDefault, json_io::sstr(kDefaultKey));
    s->set(QStringLiteral("api_base_url"), "https://api.nova-router.example/v1");
    s.reset();
    auto again = load();
    EXPECT_EQ(again->api_key(), kRouterKey);
    EXPECT_EQ(again->key_for(Settings::default_api_base_url), kDefaultKey);
    EXPECT_EQ(store.entries.value(kDefault), kDefaultKey);
}

TEST_F(KeyMigrationTest, AnOlderFilesKeyMemberIsFiledForItsHost) {
    write_config(R"({"api_base_url": "https://api.nova-router.example/v1", "openai_api_key": ")" +
                 kRouterKey.toUtf8() + "\"}");
    auto s = load();
    EXPECT_EQ(s->api_key(), kRouterKey);
    EXPECT_EQ(store.entries, (QMap<QString, QString>{{kRouterEntry, kRouterKey}}));
    s->remove(QStringLiteral("api_base_url"));
    EXPECT_EQ(s->api_key(), QString());
    EXPECT_FALSE(read_all(QStringLiteral("config/settings.json")).contains("router-key"));
}

// What the store holds decides: a host with a key of its own keeps it and the default entry stays
// (it may be the default service's own); the same key twice leaves the default entry.
TEST_F(KeyMigrationTest, AHostWithAKeyOfItsOwnKeepsBoth) {
    struct Case {
        const char* name;
        QString router_key;
        QMap<QString, QString> after;
    };
    const Case cases[] = {
        {"own key",
         QStringLiteral("nr-other-key"),
         {{kDefault, kRouterKey}, {kRouterEntry, QStringLiteral("nr-other-key")}}},
        {"same key", kRouterKey, {{kRouterEntry, kRouterKey}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QStringLiteral("config/credentials_per_host"));
        store.entries = {{kDefault, kRouterKey}, {kRouterEntry, c.router_key}};
        write_config(kRouterFile);
        load();
        EXPECT_EQ(store.entries, c.after);
    }
}

TEST_F(KeyMigrationTest, TheDefaultServicesUserKeepsTheFileAndTheEntry) {
    const QByteArray file =
        "{\n    \"model\": \"nova-chat-1\",\n    \"max_tokens_per_chapter\": 2000,\n"
        "    \"temperature\": 0.7,\n    \"writing_style\": \"professional\",\n"
        "    \"auto_save\": true\n}";
    store.entries.insert(kDefault, kDefaultKey);
    write_config(file);
    auto s = load();
    EXPECT_EQ(s->api_key(), kDefaultKey);
    EXPECT_EQ(store.entries, (QMap<QString, QString>{{kDefault, kDefaultKey}}));
    EXPECT_EQ(read_all(QStringLiteral("config/settings.json")), file);
    EXPECT_TRUE(marked());
}

// A store that cannot be read moves nothing and marks nothing: the next start does it.
TEST_F(KeyMigrationTest, AFailingStoreLeavesTheMoveForTheNextStart) {
    store.entries.insert(kDefault, kRouterKey);
    write_config(kRouterFile);
    store.fail_read = QStringLiteral("locked");
    load();
    EXPECT_FALSE(marked());
    EXPECT_EQ(store.entries, (QMap<QString, QString>{{kDefault, kRouterKey}}));
    store.fail_read.clear();
    store.fail_write = QStringLiteral("read-only");
    load();
    EXPECT_FALSE(marked());
    EXPECT_EQ(store.entries, (QMap<QString, QString>{{kDefault, kRouterKey}}));
    store.fail_write.clear();
    EXPECT_EQ(load()->api_key(), kRouterKey);
    EXPECT_TRUE(marked());
}

}  // namespace
