#include "ApiClient.h"

// Pending: the village operations define this.
QString ApiClient::BuildingPath(qint64 villageId, qint32 slot)
{
    return "villages/" + Seg(villageId) + "/buildings/" + Seg(slot);
}
