import { useState } from "react";
import { useAuthStore, userDisplayName, type HubAuthPath } from "../account";
import { useThemeStore } from "../shared/platform";
import { useSettingsStore } from "../shared/settings";
import { cn, Icon } from "../shared/ui";
import { languageLabel } from "./labels";
import { SettingsPaneContent } from "./pane-content";
import {
  findSettingsPane,
  panesInGroup,
  SETTINGS_GROUPS,
  type IconTone,
  type SettingsPaneId,
} from "./panes";
import { FRAME_TEXTS, MOBILE_VALUES } from "./texts";

declare const __ORVANE_BUILD__: { version: string; commit: string; date: string };

const TONES: Record<IconTone, string> = {
  brand: "bg-primary/15 text-primary",
  gold: "bg-amber-500/15 text-amber-600",
  recording: "bg-recording/15 text-recording",
  neutral: "bg-muted text-muted-foreground",
};

/** The value a phone row shows on its right, when it has one. */
function usePaneValues(): Partial<Record<SettingsPaneId, string>> {
  const theme = useThemeStore((s) => s.theme);
  const language = useSettingsStore((s) => s.language);
  const sounds = useSettingsStore((s) => s.dictationSounds);
  const microphone = useSettingsStore((s) => s.audioInputDeviceId);
  const user = useAuthStore((s) => (s.isAuthenticated ? s.user : null));
  return {
    appearance: MOBILE_VALUES[theme],
    language: languageLabel(language),
    sounds: sounds ? MOBILE_VALUES.soundsOn : MOBILE_VALUES.soundsOff,
    microphone: microphone ? MOBILE_VALUES.microphoneChosen : MOBILE_VALUES.microphoneDefault,
    profile: user ? userDisplayName(user) || MOBILE_VALUES.signedOut : MOBILE_VALUES.signedOut,
  };
}

function footerLine(): string {
  const { version, commit, date } = __ORVANE_BUILD__;
  return [FRAME_TEXTS.productName, "web", `v${version}`, commit, date.slice(0, 10)]
    .filter(Boolean)
    .join(" · ");
}

export function MobileSettingsOverview({ onOpen }: { onOpen: (pane: SettingsPaneId) => void }) {
  const values = usePaneValues();
  return (
    <div className="flex flex-col gap-phi-6 p-phi-4">
      {SETTINGS_GROUPS.map((group) => {
        const panes = panesInGroup("mobile", group.id);
        if (panes.length === 0) return null;
        return (
          <section key={group.id} className="flex flex-col gap-phi-2">
            <h2 className="px-phi-2 text-xs font-semibold uppercase text-muted-foreground">
              {group.label}
            </h2>
            <ul className="overflow-hidden rounded-phi-lg border border-border bg-card">
              {panes.map((pane) => (
                <li key={pane.id} className="border-b border-border last:border-b-0">
                  <button
                    type="button"
                    onClick={() => onOpen(pane.id)}
                    className="flex w-full items-center gap-phi-3 px-phi-3 py-phi-3 text-left"
                  >
                    <span
                      className={cn(
                        "flex h-8 w-8 items-center justify-center rounded-phi-md",
                        TONES[pane.tone],
                      )}
                    >
                      <Icon icon={pane.icon} />
                    </span>
                    <span className="flex-1 text-sm font-medium">{pane.label}</span>
                    {values[pane.id] ? (
                      <span className="text-sm text-muted-foreground">{values[pane.id]}</span>
                    ) : null}
                    <Icon icon="fa-chevron-right" className="text-xs text-muted-foreground" />
                  </button>
                </li>
              ))}
            </ul>
          </section>
        );
      })}
      <p className="text-center text-xs text-muted-foreground">{footerLine()}</p>
    </div>
  );
}

export interface MobileSettingsPaneProps {
  pane: SettingsPaneId;
  onBack: () => void;
  onOpenLogin: (path: HubAuthPath) => void;
}

export function MobileSettingsPane({ pane, onBack, onOpenLogin }: MobileSettingsPaneProps) {
  const found = findSettingsPane("mobile", pane);
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <header className="flex flex-col gap-phi-2 px-phi-4 pt-phi-3">
        <button
          type="button"
          aria-label={FRAME_TEXTS.back}
          onClick={onBack}
          className="flex items-center gap-1 self-start text-sm text-primary"
        >
          <Icon icon="fa-chevron-left" />
          {FRAME_TEXTS.title}
        </button>
        <h1 className="text-2xl font-bold">{found?.label ?? FRAME_TEXTS.title}</h1>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto p-phi-4">
        {found ? (
          <SettingsPaneContent
            pane={found.id}
            surface="mobile"
            onClose={onBack}
            onOpenLogin={onOpenLogin}
          />
        ) : null}
      </div>
    </div>
  );
}

export function MobileSettings({ onOpenLogin }: { onOpenLogin: (path: HubAuthPath) => void }) {
  const [open, setOpen] = useState<SettingsPaneId | null>(null);
  return open ? (
    <MobileSettingsPane pane={open} onBack={() => setOpen(null)} onOpenLogin={onOpenLogin} />
  ) : (
    <MobileSettingsOverview onOpen={setOpen} />
  );
}
