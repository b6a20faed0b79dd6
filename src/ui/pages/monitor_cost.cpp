// What the current book really cost: every reply's usage the project keeps, at each model's price.
#include <QLabel>

#include "app/services.h"
#include "modules/checks/cost_estimator.h"
#include "modules/generation/book_usage.h"
#include "ui/page_context.h"
#include "ui/pages/monitor_page.h"
#include "ui/task_runner.h"

void MonitorPage::_show_book_cost() {
    // The usage is written by a task while it runs: read once the project is the window's again.
    if (context_.tasks.project_busy()) return;
    const auto project = context_.services.ebook_generator.current_project;
    const book_usage::Usage usage = project ? book_usage::of_book(*project) : book_usage::Usage{};
    if (usage.empty()) {
        book_cost_label->setText(tr("💸 Biaya buku ini: belum ada"));
        return;
    }
    book_cost_label->setText(
        tr("💸 Biaya buku ini: %1")
            .arg(cost::spent_text(cost::spent(usage, context_.services.app_settings))));
}
