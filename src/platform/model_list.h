#pragma once

#include <QString>
#include <QStringList>

#include "platform/chat_client.h"

// The models a service lists: one GET {base_url}/models. The real service, local servers and
// routers answer it alike ({"data": [{"id": ...}, ...]}); some services have no such endpoint.
namespace model_list {

struct Options {
    long connect_timeout_ms = 10'000;
    long total_timeout_ms = 30'000;
    // When it becomes true, the request stops at once (closing the window).
    std::shared_ptr<std::atomic<bool>> abort_flag;
};

struct Result {
    enum class Outcome {
        Listed,        // the service answered with a model list (possibly empty)
        NoEndpoint,    // no list here: 404/405/501, or a 2xx answer that is no model list
        Unauthorized,  // 401: the key was refused
        Failed,        // any other error answer, or no answer (connection, time-out, abort)
    };
    Outcome outcome = Outcome::Failed;
    long http_status = 0;  // 0 when no answer came
    QStringList ids;       // Listed: the ids in the service's order, without duplicates
    // Every outcome but Listed: what went wrong, in the chat client's form ("Error code: 401 -
    // {body}", "Connection error: ...", "Request timed out."), never holding the key.
    QString error;
};

// Asks the service at `base_url` (the address rule of the chat client: https anywhere, plain http
// only to this machine) for its models, with the key as a bearer token when one is given.
Result fetch(const QString& base_url, const QString& api_key, const CancelToken& cancel = {},
             const Options& options = {});

// The ids for a model box: the known models first where listed (in their own order), then the
// rest sorted; ids that plainly name no chat model (embedding, speech, transcription, image and
// moderation models say so in their names) are left out.
QStringList chat_models_first(const QStringList& ids, const QStringList& known);
// The same order without leaving anything out.
QStringList known_first(const QStringList& ids, const QStringList& known);

}  // namespace model_list
