// Messages, reports, chat and the alliance.
#include "SampleWorld.h"

void SampleWorld::AddSocialRoutes() { }
