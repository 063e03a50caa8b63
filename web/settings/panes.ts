import { isDesktopShell, isMobileWeb } from "../shared/platform";

export type SettingsSurface = "desktop" | "web" | "mobile";
export type SettingsGroupId = "general" | "system" | "account";
export type SettingsPaneId =
  | "shortcuts"
  | "appearance"
  | "language"
  | "sounds"
  | "updates"
  | "microphone"
  | "speechmike"
  | "overlay"
  | "widget"
  | "dock"
  | "profile"
  | "feedback";

export interface SettingsGroup {
  id: SettingsGroupId;
  label: string;
  icon: string;
}

export type IconTone = "brand" | "gold" | "recording" | "neutral";

export interface SettingsPane {
  id: SettingsPaneId;
  label: string;
  group: SettingsGroupId;
  surfaces: readonly SettingsSurface[];
  /** The icon of the phone list. */
  icon: string;
  tone: IconTone;
}

export const SETTINGS_GROUPS: readonly SettingsGroup[] = [
  { id: "general", label: "Général", icon: "fa-sliders" },
  { id: "system", label: "Système", icon: "fa-server" },
  { id: "account", label: "Compte", icon: "fa-user" },
];

const ALL: readonly SettingsSurface[] = ["desktop", "web", "mobile"];
const DESKTOP: readonly SettingsSurface[] = ["desktop"];

export const SETTINGS_PANES: readonly SettingsPane[] = [
  pane("shortcuts", "Raccourcis clavier", "general", DESKTOP, "fa-keyboard"),
  pane("appearance", "Apparence", "general", ALL, "fa-sun", "brand"),
  pane("language", "Langue", "general", ALL, "fa-globe"),
  pane("sounds", "Sons d’interface", "general", ALL, "fa-volume-high", "gold"),
  pane("updates", "Mises à jour", "general", DESKTOP, "fa-download"),
  pane("microphone", "Microphone", "system", ALL, "fa-microphone", "recording"),
  pane("speechmike", "SpeechMike", "system", ["desktop", "web"], "fa-plug"),
  pane("overlay", "Overlay dictée", "system", DESKTOP, "fa-location-dot"),
  pane("widget", "Widget ambiante", "system", DESKTOP, "fa-stethoscope"),
  pane("dock", "Barre des tâches et démarrage", "system", DESKTOP, "fa-power-off"),
  pane("profile", "Profil", "account", ALL, "fa-user", "brand"),
  pane("feedback", "Feedback", "account", ALL, "fa-comment-dots"),
];

function pane(
  id: SettingsPaneId,
  label: string,
  group: SettingsGroupId,
  surfaces: readonly SettingsSurface[],
  icon: string,
  tone: IconTone = "neutral",
): SettingsPane {
  return { id, label, group, surfaces, icon, tone };
}

export function settingsSurface(): SettingsSurface {
  if (isDesktopShell()) return "desktop";
  return isMobileWeb() ? "mobile" : "web";
}

export function panesForSurface(surface: SettingsSurface): SettingsPane[] {
  return SETTINGS_PANES.filter((p) => p.surfaces.includes(surface));
}

export function panesInGroup(surface: SettingsSurface, group: SettingsGroupId): SettingsPane[] {
  return panesForSurface(surface).filter((p) => p.group === group);
}

export function findSettingsPane(
  surface: SettingsSurface,
  id: string | null | undefined,
): SettingsPane | undefined {
  return panesForSurface(surface).find((p) => p.id === id);
}

export function defaultSettingsPane(surface: SettingsSurface): SettingsPaneId {
  return surface === "desktop" ? "shortcuts" : "appearance";
}

export function settingsGroupSummary(surface: SettingsSurface, group: SettingsGroupId): string {
  return panesInGroup(surface, group)
    .map((p) => p.label)
    .join(" · ");
}

export function settingsGroupLabel(group: SettingsGroupId): string {
  return SETTINGS_GROUPS.find((g) => g.id === group)?.label ?? "";
}
