/*
 * Logs a warning for each list that a read cut to its bound.
 */
#include "JsonBounds.h"

#include "Logging.h"

namespace kvjson {

void Cuts::Log() const
{
    for (const Cut &c : _cut)
        qCWarning(lcReply) << "the reply lists" << c.count << c.limit.what << "- keeping the first"
                           << c.limit.most;
}

} // namespace kvjson
