import {
  LegacyDraftsRecovery,
  logoutKeepingDrafts,
  ProfileSettings,
  type HubAuthPath,
} from "../account";
import { MicrophoneSettings } from "../audio";
import { AmbientWidgetSection, OverlayPane } from "../windows";
import { DockPane } from "./dock-pane";
import { AppearancePane, LanguagePane, SoundsPane } from "./general-panes";
import { findSettingsPane, type SettingsPaneId, type SettingsSurface } from "./panes";
import { SettingsLoading } from "./rows";
import { ShortcutsPane } from "./shortcuts-pane";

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
      return <AppearancePane surface={surface} onClose={onClose} />;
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
    // Panes whose modules are not part of this folder yet: a placeholder until they join.
    case "updates":
    case "feedback":
    case "speechmike":
      return <SettingsLoading label={findSettingsPane(surface, pane)?.label ?? pane} />;
  }
}
