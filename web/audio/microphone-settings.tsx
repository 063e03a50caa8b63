import { useEffect, useState } from "react";
import { useSettingsStore } from "../shared/settings";
import { getPlatform, isDesktopShell } from "../shared/platform";
import { Button, cn, SettingsCallout, SettingsLoading, SettingToggleRow } from "../shared/ui";
import {
  microphonePrivacyAddress,
  openMicrophonePrivacySettings,
  useMicrophones,
} from "./microphones";

export type MicrophoneSurface = "desktop" | "mobile" | "web";

export const MICROPHONE_PANE_TEXTS = {
  loading: "Chargement du réglage Microphone",
  deniedTitle: "Accès au microphone refusé",
  deniedDesktop:
    "Le système bloque le micro pour Vantrel Orvane. Autorisez-le dans les réglages système, puis revenez ici pour choisir le périphérique.",
  deniedPhone: (host: string) =>
    `Safari bloque le micro pour ${host}. Autorisez-le dans Réglages iOS → Safari → Microphone, puis revenez ici.`,
  deniedWeb:
    "Le navigateur a bloqué le micro. Autorisez-le dans les réglages du site, puis réessayez.",
  inputLabel: "Périphérique d’entrée",
  hints: {
    web: "Le navigateur n’expose souvent qu’une entrée par défaut. La liste s’enrichit après autorisation du micro.",
    mobile:
      "Le micro du téléphone, un casque Bluetooth ou une autre entrée. Utilisé pour la dictée, l’assistant et la consultation ambiante.",
    desktop: "Le micro utilisé pour la dictée, l’assistant et la consultation ambiante.",
  },
  selectLabel: "Microphone d’entrée",
  deniedEntry: "Indisponible — permission refusée",
  defaultEntry: "Microphone par défaut",
  unnamed: (deviceId: string) => `Microphone ${deviceId.slice(0, 8)}`,
  safari: "Autorisation Safari",
  safariDenied: "Refusée",
  safariAllowed: "Autorisé",
  notePhone:
    "Compatible micro intégré, Lightning et Bluetooth. SpeechMike n’est pas disponible sur le web.",
  note: "Compatible Philips SpeechMike et tout microphone USB ou Bluetooth. Le mapping des boutons se règle dans SpeechMike.",
  teleconsultation: "Téléconsultation",
  teleconsultationHint:
    "Capte aussi le son de l’ordinateur (patient en visio), y compris avec un casque. Dans le navigateur, un partage d’écran avec audio sera demandé.",
  openSystemSettings: "Ouvrir les réglages système",
  retry: "Réessayer",
} as const;

const T = MICROPHONE_PANE_TEXTS;

/** The settings window's microphone pane: the input used by every recording. */
export function MicrophoneSettings({ surface }: { surface: MicrophoneSurface }) {
  const chosen = useSettingsStore((s) => s.audioInputDeviceId);
  const setAudioInputDevice = useSettingsStore((s) => s.setAudioInputDevice);
  const teleconsultation = useSettingsStore((s) => s.ambientTeleconsultation);
  const setTeleconsultation = useSettingsStore((s) => s.setAmbientTeleconsultation);
  const { devices, error, denied, loading, retry } = useMicrophones();
  const [platform, setPlatform] = useState<string | null>(null);

  useEffect(() => {
    if (!isDesktopShell()) return;
    let live = true;
    // Without an answer no privacy page is offered.
    getPlatform().then(
      (answer) => live && setPlatform(answer),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  if (loading && devices.length === 0 && !denied) return <SettingsLoading label={T.loading} />;

  const deniedText =
    surface === "desktop"
      ? T.deniedDesktop
      : surface === "mobile"
        ? T.deniedPhone(window.location.hostname)
        : T.deniedWeb;
  // Only where the system has a privacy page to open: none on Linux.
  const privacyPage = surface === "desktop" && microphonePrivacyAddress(platform) !== null;

  return (
    <div className="flex flex-col gap-phi-3">
      {denied ? <SettingsCallout variant="danger" title={T.deniedTitle} body={deniedText} /> : null}
      <div className="flex flex-col gap-phi-1">
        <label htmlFor="settings-mic-in" className="text-sm font-medium">
          {T.inputLabel}
        </label>
        <p className="text-xs text-muted-foreground">{T.hints[surface]}</p>
        <select
          id="settings-mic-in"
          aria-label={T.selectLabel}
          disabled={denied}
          value={chosen ?? ""}
          onChange={(event) => setAudioInputDevice(event.target.value || null)}
          className="h-10 rounded-phi-md border border-border bg-background px-phi-2 text-sm"
        >
          <option value="">{denied ? T.deniedEntry : T.defaultEntry}</option>
          {devices.map((device) => (
            <option key={device.deviceId} value={device.deviceId}>
              {device.label || T.unnamed(device.deviceId)}
            </option>
          ))}
        </select>
        {error && !denied ? <p className="text-xs text-destructive">{error}</p> : null}
      </div>
      {surface === "mobile" ? (
        <div className="flex items-center justify-between text-sm">
          <span>{T.safari}</span>
          <span className={cn(denied ? "text-destructive" : "text-success")}>
            {denied ? T.safariDenied : T.safariAllowed}
          </span>
        </div>
      ) : null}
      <p className="text-xs text-muted-foreground">{surface === "mobile" ? T.notePhone : T.note}</p>
      {surface === "web" ? (
        <SettingToggleRow
          id="settings-teleconsult-web"
          label={T.teleconsultation}
          hint={T.teleconsultationHint}
          checked={teleconsultation}
          onCheckedChange={setTeleconsultation}
        />
      ) : null}
      {denied ? (
        <div className="flex flex-wrap gap-phi-2">
          {privacyPage ? (
            <Button onClick={() => void openMicrophonePrivacySettings(platform)}>
              {T.openSystemSettings}
            </Button>
          ) : null}
          <Button variant={surface === "desktop" ? "outline" : "default"} onClick={retry}>
            {T.retry}
          </Button>
        </div>
      ) : null}
    </div>
  );
}
