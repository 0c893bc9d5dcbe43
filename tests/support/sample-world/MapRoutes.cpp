// The world map's routes.
#include "SampleWorld.h"

void SampleWorld::AddMapRoutes() { }
