#pragma once

#include "config/settings.h"
#include "modules/ai_engine.h"
#include "modules/content_enhancer.h"
#include "modules/ebook_generator.h"
#include "modules/ebook_tools.h"
#include "modules/project_manager.h"
#include "modules/validator.h"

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
