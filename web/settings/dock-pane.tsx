import { useSettingsStore } from "../shared/settings";
import { SettingToggleRow } from "../shared/ui";
import { dockIconAvailable, setDockVisible, setLaunchAtStartup } from "./desktop-bridges";

export const DOCK_TEXTS = {
  intro: "Ces options concernent uniquement l’application desktop de ce poste.",
  dock: "Afficher dans la barre des tâches",
  dockHint:
    "Sinon, Orvane reste accessible depuis son icône de la zone de notification uniquement.",
  login: "Lancer au démarrage de la session",
  loginHint: "Ouvre Vantrel Orvane automatiquement à l’ouverture de session.",
} as const;

export function DockPane() {
  const showInDock = useSettingsStore((s) => s.showInDock);
  const launchAtStartup = useSettingsStore((s) => s.launchAtStartup);
  const storeShowInDock = useSettingsStore((s) => s.setShowInDock);
  const storeLaunchAtStartup = useSettingsStore((s) => s.setLaunchAtStartup);
  return (
    <div className="flex flex-col gap-phi-3">
      <p className="text-sm text-muted-foreground">{DOCK_TEXTS.intro}</p>
      {dockIconAvailable() ? (
        <SettingToggleRow
          id="settings-show-in-dock"
          label={DOCK_TEXTS.dock}
          hint={DOCK_TEXTS.dockHint}
          checked={showInDock}
          onCheckedChange={(visible) => {
            storeShowInDock(visible);
            void setDockVisible(visible);
          }}
        />
      ) : null}
      <SettingToggleRow
        id="settings-launch-at-startup"
        label={DOCK_TEXTS.login}
        hint={DOCK_TEXTS.loginHint}
        checked={launchAtStartup}
        onCheckedChange={(enabled) => {
          storeLaunchAtStartup(enabled);
          void setLaunchAtStartup(enabled);
        }}
      />
    </div>
  );
}
