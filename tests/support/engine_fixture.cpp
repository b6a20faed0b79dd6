/*
 * Wires settings, engine and generator to the fake service, in that order, because each one keeps
 * working with those built before it.
 */
#include "support/engine_fixture.h"

void EngineTest::start(const Json& extra_settings, bool with_generator) {
    creds.entries[Settings::credential_entry_for(fake.base_url())] = QStringLiteral("sk-test-key");
    settings = std::make_unique<Settings>(creds);
    settings->set(QStringLiteral("api_base_url"), json_io::sstr(fake.base_url()));
    // Applied after the base URL, so a test may override that too.
    for (const auto& [key, value] : extra_settings.items())
        settings->set(json_io::qstr(key), value);
    engine = std::make_unique<AIEngine>(*settings);
    if (with_generator) generator = std::make_unique<EbookGenerator>(*settings, *engine);
    log.lines.clear();
}
