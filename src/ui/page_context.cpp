#include "ui/page_context.h"

#include <QLabel>

#include "app/services.h"
#include "platform/user_dialogs.h"

void PageContext::report_stopped(const QString& message) const {
    status_label->setText(message);
    dialogs.information(window, QStringLiteral("⏹ Dihentikan"), message);
}

void PageContext::auto_save_current_project() const {
    if (auto project = services.ebook_generator.current_project) {
        services.project_manager.auto_save_project(*project);
    }
}

int PageContext::chapter_token_budget() const {
    return services.app_settings.value(setting::max_tokens_per_chapter);
}
