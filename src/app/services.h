/*
 * Holds one instance of each service. Several members are handed earlier ones, so app_settings
 * must stay first and ai_engine ahead of the tools built on it; destruction runs in reverse, so a
 * member goes before what it was given.
 */
#pragma once

#include "config/settings.h"
#include "modules/checks/validator.h"
#include "modules/content_tools/content_enhancer.h"
#include "modules/content_tools/ebook_tools.h"
#include "modules/generation/ai_engine.h"
#include "modules/generation/ebook_generator.h"
#include "modules/workspace/project_manager.h"

// The process-wide services, constructed in declaration order: that order is the start-up order.
struct Services {
    explicit Services(CredentialStore& credentials) : app_settings(credentials) {}

    Settings app_settings;
    AIEngine ai_engine{app_settings};
    EbookGenerator ebook_generator{app_settings, ai_engine};
    Validator validator{app_settings};
    ProjectManager project_manager;
    ContentEnhancer content_enhancer{ai_engine};
    EbookTools ebook_tools{ai_engine};
};
