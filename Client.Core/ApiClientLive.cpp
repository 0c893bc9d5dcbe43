/*
 * Posts a request without a body for a live ticket and returns the typed reply.
 */
#include "ApiClient.h"

// ---- live channel ----

QCoro::Task<ApiResult<LiveTicketResponse>> ApiClient::LiveTicketAsync(std::stop_token ct)
{
    co_return co_await SendAsync<LiveTicketResponse>(
        QStringLiteral("POST"), QStringLiteral("live/ticket"), std::nullopt, true, ct);
}
