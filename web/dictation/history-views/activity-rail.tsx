import { useAuthStore } from "../../account";
import { Button, cn, Icon } from "../../shared/ui";
import { HistoryAudioPlayer, useHistoryRecord } from "../../workspace";
import { ACTIVITY_KIND_LABELS, type ActivitySummary } from "../activity-list";
import { RAIL_TEXTS as T } from "./texts";

const KIND_ICONS: Record<ActivitySummary["kind"], string> = {
  voice_dictation: "fa-duotone fa-solid fa-microphone",
  assistant: "fa-duotone fa-solid fa-sparkles",
  ambient_transcription: "fa-duotone fa-solid fa-stethoscope",
};

function timeOf(item: ActivitySummary): string {
  if (item.status === "live") return T.justNow;
  const at = new Date(item.createdAt);
  if (Number.isNaN(at.getTime())) return "";
  return at.toLocaleTimeString("fr-FR", { hour: "2-digit", minute: "2-digit" });
}

/** The kept audio of an activity's history record. */
export function ActivityAudio({ historyRecordId }: { historyRecordId: string }) {
  const { entry, loading, error, errorStatus } = useHistoryRecord(historyRecordId);
  if (entry) return <HistoryAudioPlayer entry={entry} variant="compact" />;
  if (loading) {
    return (
      <div
        role="status"
        aria-label={T.audioLoading}
        className="h-8 w-56 animate-pulse rounded-phi-md bg-muted"
      />
    );
  }
  const gone = !error || errorStatus === 403 || errorStatus === 404;
  return <p className="text-xs text-muted-foreground">{gone ? T.audioGone : T.audioUnavailable}</p>;
}

export interface ActivityRailProps {
  activities: ActivitySummary[];
  /** "split": inside the document's tool panel; "aside": a side column of its own. */
  variant: "aside" | "split";
  onReplay?: (item: ActivitySummary) => void;
  emptyDescription?: string;
}

/** A document's activities, with their audio and their replay. */
export function ActivityRail({
  activities,
  variant,
  onReplay,
  emptyDescription,
}: ActivityRailProps) {
  const split = variant === "split";
  const heading = split ? T.headingSplit : T.headingAside;
  // The service keeps no record an anonymous session can read back: neither its audio nor a
  // replay can be offered.
  const recordsReadable = useAuthStore((s) => s.isAuthenticated);
  return (
    <section
      aria-label={heading}
      className={cn("flex flex-col gap-phi-2", split ? "" : "hidden w-72 shrink-0 p-phi-3 lg:flex")}
    >
      <h3 className="text-sm font-semibold">{heading}</h3>
      {activities.length === 0 ? (
        <div className="text-sm text-muted-foreground">
          <p className="font-medium">{T.empty}</p>
          <p>
            {emptyDescription ??
              (split ? (recordsReadable ? T.emptySplit : T.emptySplitAnonymous) : T.emptyAside)}
          </p>
        </div>
      ) : (
        <ul className="flex flex-col gap-phi-2">
          {activities.map((item) => {
            const live = item.status === "live";
            return (
              <li
                key={item.id}
                data-status={item.status}
                className="flex flex-col gap-1 rounded-phi-md bg-secondary p-phi-2 text-sm"
              >
                <div className="flex items-center gap-phi-2 text-xs text-muted-foreground">
                  <Icon icon={KIND_ICONS[item.kind]} />
                  <span>
                    {ACTIVITY_KIND_LABELS[item.kind]}
                    {live ? T.live : ""}
                  </span>
                  <span className="ml-auto">{timeOf(item)}</span>
                </div>
                <p className={item.status === "error" ? "text-destructive" : undefined}>
                  {item.summary}
                </p>
                {recordsReadable && !live && item.historyRecordId ? (
                  <ActivityAudio historyRecordId={item.historyRecordId} />
                ) : null}
                {recordsReadable && onReplay && !live && item.historyRecordId ? (
                  <Button
                    variant="ghost"
                    size="sm"
                    className="self-start"
                    aria-label={T.replayLabel}
                    onClick={() => onReplay(item)}
                  >
                    <Icon icon="fa-solid fa-rotate-right" className="mr-phi-2" />
                    {T.replay}
                  </Button>
                ) : null}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
