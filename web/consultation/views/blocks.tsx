// The states that the home panel and the document's consultation tab show alike.
import { useState, type ReactNode } from "react";
import { useListeningClock } from "../../dictation";
import { Button, Icon } from "../../shared/ui";
import type { AmbientConsultation } from "../controller";
import { AudioLevelBars } from "./level-bars";
import { KeyCap, ModelChip, ModelSelect, Spinner } from "./pieces";
import { VIEW_TEXTS as T } from "./texts";

type Consultation = AmbientConsultation;

export function ListeningBlock({
  consultation: c,
  note,
}: {
  consultation: Consultation;
  note?: string;
}) {
  const clock = useListeningClock(c.listeningStartedAt);
  return (
    <div className="relative flex flex-col items-center gap-3 text-center">
      <Button
        variant="ghost"
        size="sm"
        className="absolute right-0 top-0"
        title={T.cancelHint}
        onClick={() => void c.cancel()}
      >
        {T.cancel}
      </Button>
      <AudioLevelBars live dual={c.listeningSystemAudio} />
      <p className="text-sm font-medium">{T.listening}</p>
      <p className="font-mono text-2xl tabular-nums" data-testid="ambient-clock">
        {clock}
      </p>
      {note ? <p className="text-xs text-muted-foreground">{note}</p> : null}
      <ModelChip name={c.modelName} />
      <Button onClick={() => void c.finish()}>{T.finish}</Button>
      <p className="flex items-center gap-1 text-xs text-muted-foreground">
        {T.or} <KeyCap>{c.toggleAmbientShortcut}</KeyCap>
      </p>
    </div>
  );
}

export function GeneratingBlock({
  consultation: c,
  note,
}: {
  consultation: Consultation;
  note: string;
}) {
  return (
    <div className="flex flex-col items-center gap-3 text-center">
      <Spinner />
      <p className="text-sm font-medium">{T.generating}</p>
      <p className="text-xs text-muted-foreground">{note}</p>
      <ModelChip name={c.modelName} />
      <Button variant="outline" size="sm" onClick={() => void c.cancel()}>
        {T.cancel}
      </Button>
    </div>
  );
}

export function ErrorBlock({
  consultation: c,
  retryOrAbandon,
}: {
  consultation: Consultation;
  retryOrAbandon: string;
}) {
  return (
    <div className="relative flex flex-col items-center gap-3 text-center" role="alert">
      <Button
        variant="ghost"
        size="icon"
        className="absolute right-0 top-0"
        aria-label={T.close}
        title={T.close}
        onClick={() => void c.cancel()}
      >
        <Icon icon="fa-duotone fa-solid fa-xmark" />
      </Button>
      <Icon
        icon="fa-duotone fa-solid fa-triangle-exclamation"
        className="text-2xl text-destructive"
      />
      <p className="text-sm font-medium">{c.errorMessage || T.errorFallback}</p>
      <p className="text-xs text-muted-foreground">
        {c.canRetryFromCache ? T.cachedHint : retryOrAbandon}
      </p>
      <div className="flex gap-2">
        <Button size="sm" onClick={() => void c.retry()}>
          {c.canRetryFromCache ? T.retryTranscription : T.retry}
        </Button>
        <Button size="sm" variant="outline" onClick={() => void c.cancel()}>
          {T.abandon}
        </Button>
      </div>
    </div>
  );
}

export function RegenerateBar({ consultation: c }: { consultation: Consultation }) {
  const [chosen, setChosen] = useState(c.selectedModelId);
  return (
    <div className="flex flex-wrap items-center gap-2">
      <span className="text-xs font-medium">{T.regenerateBar}</span>
      <ModelSelect
        options={c.modelOptions}
        value={chosen}
        defaultMark={T.defaultMarkShort}
        label={T.modelSelectLabel}
        hiddenLabel
        onChange={(id) => {
          setChosen(id);
          c.setSelectedModelId(id);
        }}
      />
      <Button size="sm" variant="outline" onClick={() => void c.regenerate(chosen)}>
        {T.regenerate}
      </Button>
      <ModelChip name={c.modelName} />
    </div>
  );
}

export function RawTranscript({ text }: { text: string }) {
  if (!text.trim()) return null;
  return (
    <details className="text-xs">
      <summary className="cursor-pointer font-medium">{T.rawTranscript}</summary>
      <p className="mt-2 whitespace-pre-wrap text-muted-foreground">{text}</p>
    </details>
  );
}

export function SuccessFooter({ consultation: c }: { consultation: Consultation }) {
  return (
    <div className="flex gap-2">
      <Button size="sm" variant="outline" onClick={() => void c.copyObservation()}>
        <Icon icon="fa-duotone fa-solid fa-copy" />
        {T.copy}
      </Button>
      <Button size="sm" onClick={() => c.newConsultation()}>
        {T.newConsultation}
      </Button>
    </div>
  );
}

export interface StatusNotes {
  listening?: string;
  generating: string;
  retryOrAbandon: string;
}

/** Listening, generating and error alike; idle and success are each view's own. */
export function ConsultationStates({
  consultation: c,
  notes,
  idle,
  success,
}: {
  consultation: Consultation;
  notes: StatusNotes;
  idle: () => ReactNode;
  success: () => ReactNode;
}) {
  if (c.status === "listening") return <ListeningBlock consultation={c} note={notes.listening} />;
  if (c.status === "generating")
    return <GeneratingBlock consultation={c} note={notes.generating} />;
  if (c.status === "error")
    return <ErrorBlock consultation={c} retryOrAbandon={notes.retryOrAbandon} />;
  return c.status === "success" ? success() : idle();
}
