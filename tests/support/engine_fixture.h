#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/settings.h"
#include "modules/generation/ai_engine.h"
#include "modules/generation/ebook_generator.h"
#include "platform/json_io.h"
#include "support/fake_service.h"
#include "support/log_capture.h"
#include "support/memory_credential_store.h"
#include "support/temp_workdir.h"

// The engine against a local fake service, in a fresh working folder whose log is captured.
class EngineTest : public ::testing::Test {
  protected:
    // Puts a key into the credential store, points api_base_url at the fake service, applies
    // `extra_settings` in their order and builds the engine (and the generator when asked; it makes
    // the output folder). The log lines of the set-up are dropped.
    void start(const Json& extra_settings = Json::object(), bool with_generator = false);

    TempWorkdir dir;
    LogFileCapture<std::string> log;
    FakeService fake;
    MemoryCredentialStore creds;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<AIEngine> engine;
    std::unique_ptr<EbookGenerator> generator;
};
