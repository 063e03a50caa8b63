import { useState } from "react";
import { DictationModeSwitch, MicOrb } from "../../dictation";
import { SettingsStore, type DictationMode } from "../../shared/settings";
import { Button, cn, Icon } from "../../shared/ui";
import type { PairingSession } from "./types";
import { usePhoneMicrophone } from "./use-phone-microphone";

export const PHONE_CONTROL_TEXTS = {
  dictationTab: "Dictée",
  consultationTab: "Consultation",
  stopDictation: "Arrêter la dictée",
  startAssistant: "Démarrer l’assistant vers le Mac",
  startDictation: "Démarrer la dictée vers le Mac",
  dictating: "Dictée depuis le téléphone",
  readyToDictate: "Prêt à dicter vers le Mac",
  stopListening: "Arrêter l’écoute",
  startListening: "Démarrer l’écoute vers le Mac",
  listening: "Écoute depuis le téléphone",
  readyToListen: "Consultation ambiante vers le Mac",
  unpair: "Désappareiller",
} as const;

const T = PHONE_CONTROL_TEXTS;

type Tab = "dictation" | "consultation";

export interface PhoneRemoteControlsProps {
  session: PairingSession;
  /** Shown as "Désappareiller"; a running recording is stopped first. */
  onUnpair?: () => void;
}

/**
 * The paired phone's recording controls: dictation or assistant, and consultation. The remote
 * page names the machine above them.
 */
export function PhoneRemoteControls({ session, onUnpair }: PhoneRemoteControlsProps) {
  const mic = usePhoneMicrophone(session.machineId);
  const [tab, setTab] = useState<Tab>(() =>
    mic.mode === "consultation" ? "consultation" : "dictation",
  );
  const [mode, setMode] = useState<DictationMode>(() =>
    mic.mode === "assistant" ? "assistant" : SettingsStore.getState().mode,
  );
  const dictating = mic.recording && mic.mode !== "consultation";
  const listening = mic.recording && mic.mode === "consultation";

  const unpair = async () => {
    if (mic.recording) await mic.stop();
    onUnpair?.();
  };

  return (
    <section className="flex flex-col items-center gap-phi-3 p-phi-3">
      <div role="tablist" className="flex w-full max-w-xs gap-1">
        {(["dictation", "consultation"] as const).map((id) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            disabled={mic.recording}
            onClick={() => setTab(id)}
            className={cn(
              "flex-1 rounded-phi-md px-phi-2 py-1 text-sm",
              tab === id ? "bg-secondary font-semibold" : "text-muted-foreground",
            )}
          >
            {id === "dictation" ? T.dictationTab : T.consultationTab}
          </button>
        ))}
      </div>
      {tab === "dictation" ? (
        <div role="tabpanel" className="flex flex-col items-center gap-phi-2">
          <DictationModeSwitch
            mode={mode}
            locked={mic.recording}
            onSwitch={() => setMode((m) => (m === "assistant" ? "dictation" : "assistant"))}
          />
          <MicOrb
            size="lg"
            state={dictating ? "recording" : "idle"}
            tone={mode === "assistant" ? "assistant" : "default"}
            ariaLabel={
              dictating
                ? T.stopDictation
                : mode === "assistant"
                  ? T.startAssistant
                  : T.startDictation
            }
            onClick={() => void mic.toggle(mode)}
          />
          <p className="text-sm text-muted-foreground">
            {dictating ? T.dictating : T.readyToDictate}
          </p>
        </div>
      ) : (
        <div role="tabpanel" className="flex flex-col items-center gap-phi-2">
          <Button
            aria-label={listening ? T.stopListening : T.startListening}
            title={listening ? T.stopListening : T.startListening}
            variant={listening ? "destructive" : "default"}
            onClick={() => void mic.toggle("consultation")}
            className="h-24 w-24 rounded-full"
          >
            <Icon
              icon={listening ? "fa-solid fa-stop" : "fa-duotone fa-solid fa-stethoscope"}
              className="text-3xl"
            />
          </Button>
          <p className="text-sm text-muted-foreground">
            {listening ? T.listening : T.readyToListen}
          </p>
        </div>
      )}
      {onUnpair ? (
        <Button variant="outline" onClick={() => void unpair()}>
          {T.unpair}
        </Button>
      ) : null}
    </section>
  );
}
