import type { AmbientConsultation } from "../controller";
import { ConsultationStates, RawTranscript, RegenerateBar, SuccessFooter } from "./blocks";
import { StethoscopeButton } from "./home-panel";
import { KeyCap, ModelSelect } from "./pieces";
import { VIEW_TEXTS as T } from "./texts";

export interface AmbientConsultationTabProps {
  consultation: AmbientConsultation;
  /** What the round button does (the document page starts a consultation into itself). */
  onStart: () => void;
  disabled?: boolean;
}

/** The consultation tab of the document's tool rail: the observation itself goes in the document. */
export function AmbientConsultationTab({
  consultation: c,
  onStart,
  disabled = false,
}: AmbientConsultationTabProps) {
  return (
    <ConsultationStates
      consultation={c}
      notes={T.tab}
      success={() => (
        <div className="flex flex-col gap-4">
          <RegenerateBar consultation={c} />
          <SuccessFooter consultation={c} />
          <RawTranscript text={c.rawTranscript} />
        </div>
      )}
      idle={() => (
        <div className="flex flex-col items-center gap-3 text-center">
          <p className="text-sm text-muted-foreground">{T.tab.intro}</p>
          <StethoscopeButton
            label={disabled ? T.unavailable : T.start}
            disabled={disabled}
            onClick={onStart}
          />
          <p className="text-sm font-medium">{T.readyToListen}</p>
          <p className="flex items-center gap-1 text-xs text-muted-foreground">
            {T.shortcutLabel} <KeyCap>{c.toggleAmbientShortcut}</KeyCap>
          </p>
          <ModelSelect
            options={c.modelOptions}
            value={c.selectedModelId}
            onChange={c.setSelectedModelId}
            label={T.tabModelLabel}
            disabled={disabled}
          />
        </div>
      )}
    />
  );
}
