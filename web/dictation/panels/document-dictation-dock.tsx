import type { ReactNode } from "react";
import { Button, cn, Icon } from "../../shared/ui";
import { DictationModeSwitch, MicOrb } from "../controls";
import { MobileOrbButton } from "./mobile-orb-button";
import type { DictationControlProps } from "./orb-actions";
import { formatClock } from "./clock";
import { PANEL_TEXTS } from "./texts";

export type ConsultationStatus = "idle" | "listening" | "generating";

export interface DocumentDictationDockProps extends DictationControlProps {
  phone: boolean;
  consultationStatus: ConsultationStatus;
  elapsedSeconds: number;
  /** The computer's sound is recorded too: the bars show it as a second row. */
  systemSound: boolean;
  /** The consultation's live level bars (two rows when `dual`), drawn by its views. */
  levelBars?: (dual: boolean) => ReactNode;
  onStartConsultation: () => void;
  onFinishConsultation: () => void;
  onCancelConsultation: () => void;
}

/** Starts a consultation, or shows that one is being turned into an observation. */
export function ConsultationStartButton({
  generating = false,
  onStart,
}: {
  generating?: boolean;
  onStart: () => void;
}) {
  return generating ? (
    <Button variant="outline" size="sm" disabled>
      <Icon icon="fa-duotone fa-solid fa-stethoscope" spin className="mr-phi-2" />
      {PANEL_TEXTS.generating}
    </Button>
  ) : (
    <Button
      variant="outline"
      size="sm"
      aria-label={PANEL_TEXTS.startConsultation}
      onClick={onStart}
    >
      <Icon icon="fa-duotone fa-solid fa-stethoscope" className="mr-phi-2" />
      {PANEL_TEXTS.consultation}
    </Button>
  );
}

/** The document page's footer: dictation button, mode and the consultation's controls. */
export function DocumentDictationDock(props: DocumentDictationDockProps) {
  const listening = props.consultationStatus === "listening";
  const generating = props.consultationStatus === "generating";
  const consulting = listening || generating;
  const busy = props.orbState !== "idle";
  const orbLabel = busy ? PANEL_TEXTS.stopDictation : PANEL_TEXTS.startDictation;
  const modeSwitch = (
    <DictationModeSwitch
      mode={props.mode}
      onSwitch={props.onSwitchMode}
      locked={consulting || (props.modeLocked ?? false)}
      compact={props.phone}
    />
  );
  const cancelFinish = (
    <>
      <Button variant="ghost" size="sm" onClick={props.onCancelConsultation}>
        {PANEL_TEXTS.cancel}
      </Button>
      <Button size="sm" onClick={props.onFinishConsultation}>
        {PANEL_TEXTS.finish}
      </Button>
    </>
  );

  if (props.phone && listening)
    return (
      <footer
        aria-label={PANEL_TEXTS.ambientLabel}
        className="flex flex-col gap-phi-2 border-t border-border p-phi-3"
      >
        <div className="flex items-center gap-phi-2 text-sm">
          <span className="font-medium">{PANEL_TEXTS.listening}</span>
          <span className="tabular-nums">{formatClock(props.elapsedSeconds)}</span>
          <span className="flex h-6 min-w-0 flex-1">{props.levelBars?.(props.systemSound)}</span>
        </div>
        <p className="text-xs text-muted-foreground">{PANEL_TEXTS.ambientHint}</p>
        <div className="flex justify-end gap-phi-2">{cancelFinish}</div>
      </footer>
    );

  if (props.phone)
    return (
      <footer
        aria-label={PANEL_TEXTS.toolsLabel}
        className="flex items-center justify-between gap-phi-2 border-t border-border p-phi-3"
      >
        {modeSwitch}
        <MobileOrbButton
          state={props.orbState}
          size="session"
          tone={props.mode === "assistant" ? "assistant" : "brand"}
          disabled={consulting || (props.orbDisabled ?? false)}
          label={orbLabel}
          onClick={props.orb.onClick}
        />
        <ConsultationStartButton generating={generating} onStart={props.onStartConsultation} />
      </footer>
    );

  return (
    <footer
      aria-label={PANEL_TEXTS.toolsLabel}
      className="flex items-center gap-phi-3 border-t border-border px-phi-3 py-phi-2"
    >
      {modeSwitch}
      <MicOrb
        state={props.orbState}
        level={props.level}
        size="sm"
        tone={props.mode === "assistant" ? "assistant" : "default"}
        disabled={consulting || (props.orbDisabled ?? false)}
        ariaLabel={orbLabel}
        className={cn(listening && "opacity-50")}
        {...props.orb}
      />
      <div className="ml-auto flex items-center gap-phi-2 text-sm">
        {listening ? (
          <>
            <Icon icon="fa-duotone fa-solid fa-stethoscope" />
            <span className="font-medium">{PANEL_TEXTS.listening}</span>
            <span className="tabular-nums">{formatClock(props.elapsedSeconds)}</span>
            <span className="flex h-5 w-16">{props.levelBars?.(props.systemSound)}</span>
            {cancelFinish}
          </>
        ) : (
          <ConsultationStartButton generating={generating} onStart={props.onStartConsultation} />
        )}
      </div>
    </footer>
  );
}
