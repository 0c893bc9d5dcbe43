// Provider sign-in and registration paths of the application object.
#include "shell/GameApp.h"

void GameApp::OpenSocial() {}
void GameApp::CloseSocial() {}
void GameApp::ForgetSocial() {}
void GameApp::StartRegistration(std::optional<SocialFinishResponse>) {}
void GameApp::SocialButtons() {}
QCoro::Task<void> GameApp::SocialFinishedAsync(ApiResult<SocialFinishResponse>) { co_return; }
void GameApp::ShowSocialLink(const SocialFinishResponse &) {}
