// The hero's routes.
#include "SampleWorld.h"

void SampleWorld::AddHeroRoutes() { }
