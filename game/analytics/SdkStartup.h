// The three components that start the services at launch.
//
//   SocialSdkInit       at creation: report an app activation to the social
//                       layer, initializing it first when it is not yet.
//   AnalyticsInit       when first activated: start the analytics layer; on
//                       a phone that asks for tracking consent, only after
//                       the answer, whatever it is.
//   AttributionManager  when first activated and whenever the application
//                       comes back from a pause: connect the attribution
//                       layer with the configured key (none: it stays off).
//
// The boot scene holds all three; the attribution manager lives for the run.
#pragma once

#include "game/analytics/AnalyticsService.h"
#include "game/foundations/BaseInstance.h"

namespace Corvalis::Scripts::Managers {

class AnalyticsInit final : public Engine::Behaviour<AnalyticsInit> {
public:
    // The tracking answers: every one of them starts the analytics layer.
    void OnConsentNotDetermined();
    void OnConsentRestricted();
    void OnConsentDenied();
    void OnConsentAuthorized();
    void OnTrackingConsent(Analytics::TrackingConsent answer);

protected:
    void OnStart() override;
};

class SocialSdkInit final : public Utils::BaseInstance<SocialSdkInit> {
protected:
    void OnInstanceCreated() override;
};

class AttributionManager final : public Utils::BaseInstanceDontDestroy<AttributionManager> {
public:
    // Connects the attribution layer with the configured key.
    void OnAttributionConnect();
    // The application paused (true) or resumed (false); a resume reconnects.
    void OnApplicationPause(bool pauseStatus);

protected:
    void OnInstanceCreated() override;
    void OnStart() override;
};

}  // namespace Corvalis::Scripts::Managers
