// The market's and the store's routes.
#include "SampleWorld.h"

void SampleWorld::AddMarketRoutes() { }
