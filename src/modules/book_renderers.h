#pragma once

#include <QString>
#include <vector>

// What a compiled book holds; chapter texts are the Markdown the model wrote.
struct BookChapter {
    long long number = 0;  // as stored: a hand-edited file may hold any integer
    QString title;
    QString text;  // empty: not written yet (a short placeholder is shown)
};

struct BookContent {
    QString title;
    QString niche;            // empty when absent
    QString target_audience;  // empty when absent
    std::vector<BookChapter> chapters;
};

// Both run on the worker thread: no widgets. They return an empty text on success, the error text
// otherwise.
QString render_pdf(const BookContent& book, const QString& path);
QString render_docx(const BookContent& book, const QString& path);
