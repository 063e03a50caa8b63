import type { ReactNode } from "react";
import { RecentActivityList } from "../../dictation";
import { Button, Icon } from "../../shared/ui";
import type { AmbientConsultation } from "../controller";
import { ConsultationStates, RawTranscript, RegenerateBar, SuccessFooter } from "./blocks";
import { InstructionComposer } from "./instruction-composer";
import { KeyCap, ModelSelect } from "./pieces";
import { VIEW_TEXTS as T } from "./texts";

export interface AmbientHomePanelProps {
  consultation: AmbientConsultation;
  /** In place of the recent consultations' list. */
  recent?: ReactNode;
  /** Starts (or stops) the page's dictation of a spoken instruction, when the page offers it. */
  onDictateInstruction?: () => void;
  /** The page's dictation button is not idle. */
  dictating?: boolean;
}

export function StethoscopeButton({
  label,
  onClick,
  disabled,
  large,
}: {
  label: string;
  onClick: () => void;
  disabled?: boolean;
  large?: boolean;
}) {
  return (
    <Button
      aria-label={label}
      title={label}
      disabled={disabled}
      onClick={onClick}
      className={large ? "h-24 w-24 rounded-full" : "h-16 w-16 rounded-full"}
    >
      <Icon icon="fa-duotone fa-solid fa-stethoscope" className={large ? "text-3xl" : "text-2xl"} />
    </Button>
  );
}

/** The home page's consultation panel, on computers. */
export function AmbientHomePanel({
  consultation: c,
  recent,
  onDictateInstruction,
  dictating = false,
}: AmbientHomePanelProps) {
  return (
    <ConsultationStates
      consultation={c}
      notes={T.home}
      success={() => (
        <div className="flex flex-col gap-4">
          <RegenerateBar consultation={c} />
          <section className="flex flex-col gap-2">
            <h3 className="text-sm font-semibold">{T.observation}</h3>
            <p className="whitespace-pre-wrap text-sm" data-testid="ambient-observation">
              {c.observationText || T.emptyObservation}
            </p>
          </section>
          <InstructionComposer
            onSend={c.sendInstruction}
            sending={c.instructionSending}
            feedback={c.instructionFeedback}
            onDictate={onDictateInstruction}
            dictating={dictating}
          />
          <RawTranscript text={c.rawTranscript} />
          <SuccessFooter consultation={c} />
        </div>
      )}
      idle={() => (
        <div className="flex flex-col items-center gap-4 text-center">
          <p className="text-sm text-muted-foreground">{T.home.intro}</p>
          <StethoscopeButton large label={T.start} onClick={() => void c.start()} />
          <p className="text-sm font-medium">{T.readyToListen}</p>
          <p className="flex items-center gap-1 text-xs text-muted-foreground">
            {T.shortcutLabel} <KeyCap>{c.toggleAmbientShortcut}</KeyCap> {T.shortcutAutoStart}
          </p>
          <ModelSelect
            options={c.modelOptions}
            value={c.selectedModelId}
            onChange={c.setSelectedModelId}
          />
          {recent ?? (
            <RecentActivityList
              mode="ambient_transcription"
              title={T.recentTitle}
              emptyMessage={T.recentEmpty}
            />
          )}
        </div>
      )}
    />
  );
}
