/*
 * Exercises the keychain-backed credential store against a live Secret Service, first directly and
 * then through Settings. Both tests use the same entry name under the default service, so they
 * share state that outlives a test: the first clears the entry before it begins, and each ends by
 * removing it. The second also works in its own directory, because the settings file is reached by
 * a relative path.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "config/settings.h"
#include "platform/credential_store.h"
#include "support/capture_output.h"
#include "support/temp_workdir.h"

// Runs inside a private Secret Service (support/with_secret_service.sh).
namespace {

const QString kEntry = QStringLiteral("openai_api_key");
const QString kKey = QStringLiteral("sk-keyring-test-0123456789abcdef");

TEST(Keyring, StoresReadsAndRemovesTheKey) {
    KeychainCredentialStore store;
    QString error;
    ASSERT_TRUE(store.remove(kEntry, &error))
        << error.toStdString();  // removing a missing entry is success

    // An absent entry is a successful read without a value, so ok separates a failed lookup from a
    // key that was never stored.
    auto read = store.read(kEntry);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_FALSE(read.value.has_value());

    ASSERT_TRUE(store.write(kEntry, kKey, &error)) << error.toStdString();
    read = store.read(kEntry);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_EQ(read.value, kKey);

    // Another service name is another entry.
    KeychainCredentialStore other(QStringLiteral("Liravon-other"));
    read = other.read(kEntry);
    ASSERT_TRUE(read.ok);
    EXPECT_FALSE(read.value.has_value());

    // Writing again replaces the value, and the accents and emoji must survive the round trip.
    ASSERT_TRUE(store.write(kEntry, QStringLiteral("sk-second-ééé-🚀"), &error))
        << error.toStdString();
    EXPECT_EQ(store.read(kEntry).value, QStringLiteral("sk-second-ééé-🚀"));

    ASSERT_TRUE(store.remove(kEntry, &error)) << error.toStdString();
    read = store.read(kEntry);
    ASSERT_TRUE(read.ok);
    EXPECT_FALSE(read.value.has_value());
}

TEST(Keyring, SettingsMoveAnOlderFileKeyIntoTheKeyring) {
    TempWorkdir dir;
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("config")));
    QFile f(QStringLiteral("config/settings.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"openai_api_key\": \"" + kKey.toUtf8() + "\", \"model\": \"gpt-4o\"}");
    f.close();

    KeychainCredentialStore store;
    {
        CaptureOutput out(stdout);
        Settings settings(store);
        EXPECT_EQ(out.text(), "");
        EXPECT_EQ(settings.api_key(), kKey);
        ASSERT_TRUE(settings.save_settings());
    }
    // After the save the file keeps its other setting but not the key, which now has to come from
    // the keyring.
    EXPECT_EQ(read_all(QStringLiteral("config/settings.json")), "{\n    \"model\": \"gpt-4o\"\n}");
    EXPECT_EQ(store.read(kEntry).value, kKey);

    // A fresh start finds the key in the keyring; an empty key removes the entry.
    Settings restarted(store);
    EXPECT_EQ(restarted.get(kEntry, ""), kKey.toStdString());
    restarted.set(kEntry, "");
    auto read = store.read(kEntry);
    ASSERT_TRUE(read.ok);
    EXPECT_FALSE(read.value.has_value());
}

}  // namespace
