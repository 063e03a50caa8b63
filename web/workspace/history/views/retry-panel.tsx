import { Button, Icon } from "../../../shared/ui";
import { audioExpiryLabel, isAudioAvailable } from "../audio";
import type { HistoryEntry } from "../records";
import { HistoryAudioPlayer } from "./audio-player";
import { HISTORY_VIEW_TEXTS as T } from "./texts";

export interface RecordRetryPanelProps {
  entry: HistoryEntry;
  retrying: boolean;
  retryError: string | null;
  recovered: boolean;
  onRetry: () => void;
  now: number;
  variant: "desktop" | "mobile";
}

/** The kept audio of a record and the retry of its transcription. */
export function RecordRetryPanel(props: RecordRetryPanelProps) {
  const { entry, retrying, retryError, recovered, now } = props;
  const available = isAudioAvailable(entry, now);
  const failed = entry.status === "failed" && !recovered;
  const hasAudioTrace = entry.audioUrl !== null || entry.audioExpiresAt !== null;
  if (!available && !failed && !hasAudioTrace) return null;

  const showButton = failed || available;
  const button = showButton ? (
    <Button disabled={!available || retrying} onClick={props.onRetry}>
      <Icon
        icon="fa-solid fa-rotate-right"
        className={retrying ? "mr-phi-2 fa-spin" : "mr-phi-2"}
      />
      {retrying ? T.retrying : retryError ? T.retryAgain : T.retry}
    </Button>
  ) : null;
  const audioGone = failed && !available;
  const heading = retrying ? T.retryRunning : audioGone ? T.audioGone : T.audioCached;

  if (props.variant === "mobile") {
    return (
      <section
        aria-label={heading}
        className="sticky bottom-0 flex flex-col gap-phi-2 rounded-t-phi-lg border-t border-border bg-background p-phi-3"
      >
        <HistoryAudioPlayer entry={entry} variant="full" now={now} showTtl={false} />
        {button}
        <p className="text-xs text-muted-foreground">{audioExpiryLabel(entry, now)}</p>
      </section>
    );
  }

  return (
    <section
      aria-label={heading}
      className="flex flex-col gap-phi-2 rounded-phi-lg border border-border p-phi-3"
    >
      <h2 className="text-sm font-semibold">{audioGone ? T.audioGone : T.audioCached}</h2>
      <HistoryAudioPlayer entry={entry} variant="full" now={now} />
      {audioGone ? <p className="text-sm text-muted-foreground">{T.audioGoneText}</p> : null}
      {button}
      {audioGone ? <p className="text-xs text-muted-foreground">{T.audioGoneHint}</p> : null}
      {retryError && !retrying ? (
        <div role="alert" className="text-sm text-destructive">
          <p className="font-medium">{T.retryFailed}</p>
          <p>{retryError}</p>
        </div>
      ) : null}
      {recovered ? (
        <p role="status" className="text-sm">
          {T.retryRecovered}
        </p>
      ) : null}
    </section>
  );
}
