import { useThemeStore } from "../shared/platform";
import { useSettingsStore, type SystemAudioMode } from "../shared/settings";
import { SYSTEM_AUDIO_MODE_LABELS, systemAudioDuckingAvailable } from "../system-audio";
import { Button, cn, Icon, SettingToggleRow } from "../shared/ui";
import { languageLabel, languageOptionsFor, themeOptions } from "./labels";
import type { SettingsSurface } from "./panes";
import { APPEARANCE_TEXTS, LANGUAGE_TEXTS, SOUNDS_TEXTS } from "./texts";

export interface AppearancePaneProps {
  surface: SettingsSurface;
  onClose: () => void;
  /** Replays the first-run guide; without it the pane offers no replay. */
  onReplayGuide?: () => void;
}

export function AppearancePane({ surface, onClose, onReplayGuide }: AppearancePaneProps) {
  const theme = useThemeStore((s) => s.theme);
  const setTheme = useThemeStore((s) => s.setTheme);
  const note =
    theme !== "system"
      ? APPEARANCE_TEXTS.applied
      : surface === "mobile"
        ? APPEARANCE_TEXTS.systemMobile
        : APPEARANCE_TEXTS.systemApplied;
  return (
    <div className="flex flex-col gap-phi-4">
      <p className="text-sm text-muted-foreground">{APPEARANCE_TEXTS.intro[surface]}</p>
      <div
        role="radiogroup"
        aria-label={APPEARANCE_TEXTS.groupLabel}
        className="grid grid-cols-3 gap-phi-2"
      >
        {themeOptions(surface).map((option) => (
          <button
            key={option.value}
            type="button"
            role="radio"
            aria-checked={theme === option.value}
            onClick={() => setTheme(option.value)}
            className={cn(
              "flex flex-col items-center gap-phi-2 rounded-phi-md border p-phi-4 text-sm transition-colors",
              theme === option.value
                ? "border-primary bg-primary/10 text-primary"
                : "border-border hover:bg-accent",
            )}
          >
            <Icon icon={option.icon} className="text-xl" />
            {option.label}
          </button>
        ))}
      </div>
      <p className="text-xs text-muted-foreground">{note}</p>
      {surface !== "mobile" && onReplayGuide ? (
        <div>
          <Button
            variant="outline"
            size="sm"
            onClick={() => {
              onClose();
              onReplayGuide();
            }}
          >
            {APPEARANCE_TEXTS.replayGuide}
          </Button>
        </div>
      ) : null}
    </div>
  );
}

export function LanguagePane({ surface }: { surface: SettingsSurface }) {
  const language = useSettingsStore((s) => s.language);
  const setLanguage = useSettingsStore((s) => s.setLanguage);
  const mobile = surface === "mobile";
  return (
    <div className="flex flex-col gap-phi-4">
      <p className="text-sm text-muted-foreground">{LANGUAGE_TEXTS.intro[surface]}</p>
      <div role={mobile ? "radiogroup" : "group"} className="flex flex-col gap-phi-2">
        {languageOptionsFor(language).map((option) => {
          const current = option.code === language;
          return (
            <button
              key={option.code}
              type="button"
              {...(mobile
                ? { role: "radio", "aria-checked": current }
                : { "aria-pressed": current })}
              onClick={() => setLanguage(option.code)}
              className={cn(
                "flex items-center justify-between rounded-phi-md border px-phi-3 py-phi-2 text-sm transition-colors",
                current
                  ? "border-primary bg-primary/10 text-primary"
                  : "border-border hover:bg-accent",
              )}
            >
              {option.label}
              {current ? <Icon icon="fa-check" /> : null}
            </button>
          );
        })}
      </div>
      <p className="text-xs text-muted-foreground">
        {LANGUAGE_TEXTS.footer(languageLabel(language))}
      </p>
    </div>
  );
}

const SYSTEM_AUDIO_MODES: readonly SystemAudioMode[] = ["off", "duck", "mute"];

export function SoundsPane({ surface }: { surface: SettingsSurface }) {
  const sounds = useSettingsStore((s) => s.dictationSounds);
  const setSounds = useSettingsStore((s) => s.setDictationSounds);
  const ambient = useSettingsStore((s) => s.ambientNotifications);
  const setAmbient = useSettingsStore((s) => s.setAmbientNotifications);
  const systemAudioMode = useSettingsStore((s) => s.systemAudioMode);
  const setSystemAudioMode = useSettingsStore((s) => s.setSystemAudioMode);
  const mobile = surface === "mobile";
  const soundsHint = mobile || sounds ? SOUNDS_TEXTS.soundsHint[surface] : undefined;
  return (
    <div className="flex flex-col gap-phi-3">
      <p className="text-sm text-muted-foreground">
        {mobile ? SOUNDS_TEXTS.intro.mobile : SOUNDS_TEXTS.intro.other}
      </p>
      <SettingToggleRow
        id="settings-dictation-sounds"
        label={SOUNDS_TEXTS.soundsLabel[surface]}
        hint={soundsHint}
        checked={sounds}
        onCheckedChange={setSounds}
      />
      <SettingToggleRow
        id="settings-ambient-notifications"
        label={mobile ? SOUNDS_TEXTS.ambientLabel.mobile : SOUNDS_TEXTS.ambientLabel.other}
        hint={mobile ? SOUNDS_TEXTS.ambientHint.mobile : SOUNDS_TEXTS.ambientHint.other}
        checked={ambient}
        onCheckedChange={setAmbient}
      />
      {systemAudioDuckingAvailable() ? (
        <section className="flex flex-col gap-phi-2 pt-phi-2">
          <h3 className="text-sm font-semibold">{SOUNDS_TEXTS.systemTitle}</h3>
          <p className="text-xs text-muted-foreground">{SOUNDS_TEXTS.systemText}</p>
          <div className="flex flex-wrap gap-phi-2">
            {SYSTEM_AUDIO_MODES.map((mode) => (
              <Button
                key={mode}
                size="sm"
                variant={systemAudioMode === mode ? "default" : "outline"}
                aria-pressed={systemAudioMode === mode}
                onClick={() => setSystemAudioMode(mode)}
              >
                {SYSTEM_AUDIO_MODE_LABELS[mode]}
              </Button>
            ))}
          </div>
        </section>
      ) : null}
    </div>
  );
}
