/*
 * Hands out the process-wide services: each getter returns the installed override if there is one,
 * else a real object built on the getter's first call. The overrides are plain, unsynchronised
 * pointers that nothing here deletes, so an installed service must outlive its use.
 */
#include "Platform.h"

namespace {
IPreferences *g_prefs = nullptr;
ITokenVaultBridge *g_vault = nullptr;
IAudioOutput *g_audio = nullptr;
IPlatformFacts *g_facts = nullptr;
} // namespace

IPreferences &Platform::Preferences()
{
    // Built even while an override is installed, because the static is initialised before the
    // pointer is tested.
    static SettingsPreferences real;
    return g_prefs ? *g_prefs : real;
}

ITokenVaultBridge &Platform::Vault()
{
    static JavaTokenVaultBridge real;
    return g_vault ? *g_vault : real;
}

IAudioOutput &Platform::Audio()
{
    static QtAudioOutput real;
    return g_audio ? *g_audio : real;
}

IPlatformFacts &Platform::Facts()
{
    static QtPlatformFacts real;
    return g_facts ? *g_facts : real;
}

void Platform::Install(IPreferences *service)
{
    g_prefs = service;
}
void Platform::Install(ITokenVaultBridge *service)
{
    g_vault = service;
}
void Platform::Install(IAudioOutput *service)
{
    g_audio = service;
}
void Platform::Install(IPlatformFacts *service)
{
    g_facts = service;
}
