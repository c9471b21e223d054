/*
 * Drives the three services from component callbacks. Analytics starts either directly or from the
 * consent callback, social activation runs as soon as its component is created, and attribution
 * connects from two triggers that share one method. The components do not call each other, so no
 * order among them is needed here.
 */
#include "game/analytics/SdkStartup.h"

#include "engine/core/Fields.h"
#include "engine/core/Platform.h"
#include "engine/platform/ApplicationEvents.h"
#include "game/analytics/AttributionSdk.h"
#include "game/analytics/SocialSdk.h"

namespace Corvalis::Scripts::Managers {

namespace {
// Phones that ask for tracking consent, in the platform numbering the game tests against.
constexpr int kIPhonePlayer = 8;
}  // namespace

// ---- analytics ---------------------------------------------------------------------------

void AnalyticsInit::OnStart() {
    // On this platform Initialize is left to the answer. The early return keeps the direct call
    // below from starting the log before the listener has run.
    if (static_cast<int>(Engine::Platform::RuntimePlatform()) == kIPhonePlayer) {
        Analytics::AnalyticsService::AskTrackingConsent(
            Engine::Delegate<void(Analytics::TrackingConsent)>::Bind<&AnalyticsInit::OnTrackingConsent>(
                this));
        return;
    }
    Analytics::AnalyticsService::Initialize();
}

void AnalyticsInit::OnTrackingConsent(Analytics::TrackingConsent answer) {
    using Analytics::TrackingConsent;
    // The four answers have separate handlers though each starts the layer alike, so one can
    // change alone. A value outside the enum would match no case and start nothing.
    switch (answer) {
        case TrackingConsent::NotDetermined:
            OnConsentNotDetermined();
            break;
        case TrackingConsent::Restricted:
            OnConsentRestricted();
            break;
        case TrackingConsent::Denied:
            OnConsentDenied();
            break;
        case TrackingConsent::Authorized:
            OnConsentAuthorized();
            break;
    }
}

void AnalyticsInit::OnConsentNotDetermined() { Analytics::AnalyticsService::Initialize(); }
void AnalyticsInit::OnConsentRestricted() { Analytics::AnalyticsService::Initialize(); }
void AnalyticsInit::OnConsentDenied() { Analytics::AnalyticsService::Initialize(); }
void AnalyticsInit::OnConsentAuthorized() { Analytics::AnalyticsService::Initialize(); }

// ---- social ------------------------------------------------------------------------------

void SocialSdkInit::OnInstanceCreated() {
    // Either path records exactly one activation. On the second it waits for the completion
    // callback, so the layer is initialized before it is activated.
    if (Analytics::SocialSdk::IsInitialized())
        Analytics::SocialSdk::ActivateApp();
    else
        Analytics::SocialSdk::Init([] { Analytics::SocialSdk::ActivateApp(); });
}

// ---- attribution -------------------------------------------------------------------------

void AttributionManager::OnInstanceCreated() {
    // Registered at creation, ahead of the first connection in OnStart.
    Engine::ApplicationEvents::AddPauseListener(
        Engine::ApplicationEvents::PauseListener::Bind<&AttributionManager::OnApplicationPause>(this));
}

void AttributionManager::OnStart() { OnAttributionConnect(); }

void AttributionManager::OnApplicationPause(bool pauseStatus) {
    // Only the resume connects. With a valid key, a launch followed by two pauses and resumes
    // makes 3 connections.
    if (!pauseStatus) OnAttributionConnect();
}

void AttributionManager::OnAttributionConnect() {
    // The key is read again at each connect, so an absent one is logged each time and no instance
    // is created.
    if (const auto key = Analytics::AttributionKey::FromConfiguration())
        Analytics::AttributionSdk::GetInstance(*key).Connect();
}

BK_REGISTER_TYPE(AnalyticsInit, "AnalyticsInit") {}
BK_REGISTER_TYPE(SocialSdkInit, "SocialSdkInit") {}
BK_REGISTER_TYPE(AttributionManager, "AttributionManager") {}

}  // namespace Corvalis::Scripts::Managers
