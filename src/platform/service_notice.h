#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <span>

struct ChatReply;
class ChatError;

// The failures of a request in the words the window shows: the two only the user can mend, and
// the cause line of any failed request.
namespace service_notice {

// "Model '{model}' tidak tersedia di layanan ini. Pilih model lain di tab Settings."
QString model_missing(const QString& model);
// The service dates the model's shut-down on a day that has passed.
QString model_shut_down(const QString& model, const QDate& shutdown);
// The service dates the model's shut-down within the next days.
QString model_shutting_down(const QString& model, const QDate& shutdown);

// A reply with no visible text because everything went to reasoning: cut at the budget after
// hidden reasoning tokens, or only reasoning text (reasoning members, think blocks).
bool spent_on_reasoning(const ChatReply& reply);
// Says so, with the number of reasoning tokens and what to raise on the Settings tab.
QString reasoning_spent(qint64 reasoning_tokens);
// The same for a reply: its reasoning (or completion) token count when it reports one.
QString reasoning_spent(const ChatReply& reply);

// "Layanan menolak menulis teks ini (filter konten)."
QString content_filtered();

// Why a request failed, in Indonesian (the log's words too), for the line under a step's or a
// tool's own failure text: the key refused (401), the account out of quota, the model missing, the
// content filter, the rate limit, no connection, the time-out, or the service's own message
// (bounded; the client has taken the key out). Empty for a request the user stopped. `model` names
// the model asked for, when known.
QString failure_cause(const ChatError& error, const QString& model = {});
// For a failure that is no ChatError (the text alone).
QString failure_cause(const QString& error_text);

// Every fixed text above, as it is made (context "service_notice"), for the window to translate
// where it shows one; the model's name, the date and the service's message fill their places.
std::span<const char* const> texts();

}  // namespace service_notice
