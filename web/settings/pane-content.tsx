import {
  LegacyDraftsRecovery,
  logoutKeepingDrafts,
  ProfileSettings,
  type HubAuthPath,
} from "../account";
import { MicrophoneSettings } from "../audio";
import { AmbientWidgetSection, OverlayPane } from "../windows";
import { SpeechMikePane } from "../speechmike";
import { DockPane } from "./dock-pane";
import { FeedbackPane } from "./feedback";
import { AppearancePane, LanguagePane, SoundsPane } from "./general-panes";
import { OnboardingStore } from "./onboarding";
import type { SettingsPaneId, SettingsSurface } from "./panes";
import { ShortcutsPane } from "./shortcuts-pane";
import { UpdatesPane } from "./updates";

export interface SettingsPaneContentProps {
  pane: SettingsPaneId;
  surface: SettingsSurface;
  onClose: () => void;
  onOpenLogin: (path: HubAuthPath) => void;
}

export function WidgetPane() {
  return <AmbientWidgetSection />;
}

const logout = () => void logoutKeepingDrafts();
const replayGuide = () => OnboardingStore.getState().replay();

export function SettingsPaneContent({
  pane,
  surface,
  onClose,
  onOpenLogin,
}: SettingsPaneContentProps) {
  switch (pane) {
    case "shortcuts":
      return <ShortcutsPane />;
    case "appearance":
      return <AppearancePane surface={surface} onClose={onClose} onReplayGuide={replayGuide} />;
    case "language":
      return <LanguagePane surface={surface} />;
    case "sounds":
      return <SoundsPane surface={surface} />;
    case "microphone":
      return <MicrophoneSettings surface={surface} />;
    case "overlay":
      return <OverlayPane />;
    case "widget":
      return <WidgetPane />;
    case "dock":
      return <DockPane />;
    case "profile":
      return (
        <ProfileSettings
          surface={surface}
          onOpenAuth={onOpenLogin}
          recovery={<LegacyDraftsRecovery />}
          onLogout={logout}
        />
      );
    case "updates":
      return <UpdatesPane />;
    case "speechmike":
      return <SpeechMikePane />;
    case "feedback":
      return <FeedbackPane surface={surface} onBack={onClose} />;
  }
}
