#pragma once

#include <QString>

struct ChatReply;

// The two failures of a request that only the user can mend, in the words the window shows.
namespace service_notice {

// "Model '{model}' tidak tersedia di layanan ini. Pilih model lain di tab Settings."
QString model_missing(const QString& model);

// A reply cut at the budget with no visible text because every token went to hidden reasoning.
bool spent_on_reasoning(const ChatReply& reply);
// Says so, with the number of reasoning tokens and what to raise on the Settings tab.
QString reasoning_spent(qint64 reasoning_tokens);

}  // namespace service_notice
