/*
 * Builds the Indonesian notices for a missing model and for a budget used up by hidden reasoning,
 * and holds the test that tells when the second applies.
 */
#include "platform/service_notice.h"

#include "platform/chat_client.h"
#include "platform/text_utils.h"

namespace service_notice {

QString model_missing(const QString& model) {
    return QStringLiteral(
               "Model '%1' tidak tersedia di layanan ini. Pilih model lain di tab Settings.")
        .arg(model);
}

bool spent_on_reasoning(const ChatReply& reply) {
    // All three signs are needed. Absent content counts as empty, while an absent token count
    // reads as 0 and makes the answer false.
    return reply.finish_reason == QLatin1String("length") &&
           (!reply.content || reply.content->trimmed().isEmpty()) &&
           reply.reasoning_tokens.value_or(0) > 0;
}

QString reasoning_spent(qint64 reasoning_tokens) {
    return QStringLiteral(
               "Model memakai seluruh %1 token untuk penalaran tersembunyi (reasoning) dan tidak "
               "menulis teks apa pun. Naikkan \"Cadangan token penalaran\" di tab Settings, lalu "
               "coba lagi.")
        .arg(text::grouped(reasoning_tokens));
}

}  // namespace service_notice
