#pragma once

#include "AudioOutput.h"
#include "PlatformFacts.h"
#include "Preferences.h"
#include "TokenVaultBridge.h"

// The process-wide platform services: real ones unless a test installed others.
class Platform {
public:
    static IPreferences &Preferences();
    static ITokenVaultBridge &Vault();
    static IAudioOutput &Audio();
    static IPlatformFacts &Facts();

    // nullptr restores the real service.
    static void Install(IPreferences *service);
    static void Install(ITokenVaultBridge *service);
    static void Install(IAudioOutput *service);
    static void Install(IPlatformFacts *service);
};
